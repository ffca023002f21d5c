#include "App/Model/AppModel.hpp"

#include <atomic>
#include <cctype>
#include <memory>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Maintenance/RecentHistoryFiles.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Collectors/Agents/AgentWorkTracker.hpp"
#include "Collectors/Framework/CaptureController.hpp"
#include "Collectors/Framework/CollectorSupervisor.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {
namespace {

std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}


// The capture wiring's controller, supervisor and agent-work tracker, each awaited where the
// collectors run.
class WiringCapture final : public HistoryCapture {
public:
    explicit WiringCapture(std::shared_ptr<CaptureWiring> wiring) : wiring_(std::move(wiring)) {}

    MainTask<void> suspendForHistoryRemoval() override {
        co_await onExecutor(executor(), wiring_->controller->suspendForHistoryRemoval());
    }
    MainTask<void> stopAll() override { co_await onExecutor(executor(), wiring_->supervisor->stopAll()); }
    MainTask<void> stopTracker() override { co_await onExecutor(executor(), wiring_->parts.agents->stop()); }
    MainTask<void> startTracker(double sweepInterval) override {
        co_await onExecutor(executor(), wiring_->parts.agents->start(sweepInterval));
    }
    MainTask<void> startAll() override { co_await onExecutor(executor(), wiring_->supervisor->startAll()); }
    MainTask<void> finishHistoryRemoval() override {
        co_await onExecutor(executor(), wiring_->controller->finishHistoryRemoval());
    }
    MainTask<void> refresh() override { co_await wiring_->refresh(); }

private:
    asio::any_io_executor executor() const { return wiring_->context().executor; }
    std::shared_ptr<CaptureWiring> wiring_;
};

}  // namespace

MainTask<void> AppModel::clearHistory(HistoryRemovalRange range) {
    // Set before the first await: a second request on the main thread cannot pass.
    if (isClearingHistory()) co_return;
    if (!database_ || !eventStore_) co_return;
    setIsClearingHistory(true);
    setHistoryMessage(std::nullopt);

    // A retention change between its stop and its start would otherwise start maintenance in
    // the middle of the clear; one that comes later finds maintenance stopped and leaves it.
    if (auto pending = maintenance.restart; pending && !pending->done.isSet()) co_await pending->done.wait();
    const bool maintenanceWasRunning = bool(maintenance.scheduler);
    co_await stopMaintenance();

    std::shared_ptr<HistoryCapture> capture;
    if (historyCapture_)
        capture = historyCapture_();
    else if (captureWiring_)
        capture = std::make_shared<WiringCapture>(captureWiring_);
    std::exception_ptr quieting;
    if (capture) {
        try {
            co_await capture->suspendForHistoryRemoval();
            co_await capture->stopAll();
            co_await capture->stopTracker();
        } catch (...) {
            quieting = std::current_exception();
        }
    }

    std::exception_ptr failure = quieting;
    const Instant now = clock_->now();
    // The database's erase is one transaction: until it commits, nothing at all is cleared.
    auto databaseCleared = std::make_shared<std::atomic<bool>>(false);
    if (!failure) {
        try {
            // Named, not a temporary inside the co_await: g++ 12 destroys such captures twice.
            // The files too: a large audio folder is no work for the main thread.
            auto erase = [events = eventStore_, range, now, container = paths_.container(), databaseCleared] {
                events->clearHistory(range, now);
                *databaseCleared = true;
                RecentHistoryFiles::remove(container, range, now);
            };
            co_await offMainThread(threads().blocking(), std::move(erase));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    activity.invalidate();
    setHistoryRevision(historyRevision() + 1);
    if (failure && !*databaseCleared) {
        log.failure("History was not cleared", failure);
        setHistoryMessage("History was not cleared; nothing was removed. " + describe(failure));
    } else if (failure) {
        log.failure("History could not be fully cleared", failure);
        setHistoryMessage("History could not be fully cleared: " + describe(failure));
    } else {
        setHistoryMessage("Cleared " + lowercased(range.title()) + ". Settings and trackers are unchanged.");
    }

    // Whatever happened, everything comes back; one step failing does not keep the next away.
    if (capture) {
        auto step = [this](const char* what, const std::exception_ptr& error) {
            if (error) log.failure("Bringing capture back after clearing history: %{public}s", {what}, error);
        };
        std::exception_ptr error;
        try { co_await capture->startTracker(300); } catch (...) { error = std::current_exception(); }
        step("agent work", error);
        error = nullptr;
        try { co_await capture->startAll(); } catch (...) { error = std::current_exception(); }
        step("collectors", error);
        error = nullptr;
        try { co_await capture->finishHistoryRemoval(); } catch (...) { error = std::current_exception(); }
        step("suspension", error);
        error = nullptr;
        try { co_await capture->refresh(); } catch (...) { error = std::current_exception(); }
        step("refresh", error);
    }
    if (maintenanceWasRunning) startMaintenance(database_, eventStore_);
    setIsClearingHistory(false);
    co_await refresh(true);
}

}  // namespace morrowlake
