#include "App/Maintenance/ScreenLockFlag.hpp"

#include <atomic>

#include "Platform/Linux/Logind/LogindMonitor.hpp"

namespace morrowlake {
namespace {

class LogindScreenLockSource final : public ScreenLockSource {
public:
    void watch(Handler handler) override {
        auto monitorSlot = monitorSlot_;
        monitor_ = std::make_unique<platform::logind::LogindMonitor>(
            [handler = std::move(handler), monitorSlot](platform::logind::SessionEvent event) {
                using platform::logind::SessionEvent;
                switch (event) {
                    case SessionEvent::locked: handler(true); break;
                    case SessionEvent::unlocked: handler(false); break;
                    // The monitor holds a sleep delay for writers; nothing here needs it.
                    case SessionEvent::preparingForSleep:
                        if (auto* monitor = monitorSlot->load()) monitor->releaseSleepDelay();
                        break;
                    default: break;
                }
            });
        monitorSlot_->store(monitor_.get());
    }

    ~LogindScreenLockSource() override {
        monitorSlot_->store(nullptr);
        monitor_.reset();
    }

private:
    std::shared_ptr<std::atomic<platform::logind::LogindMonitor*>> monitorSlot_ =
        std::make_shared<std::atomic<platform::logind::LogindMonitor*>>(nullptr);
    std::unique_ptr<platform::logind::LogindMonitor> monitor_;
};

}  // namespace

std::unique_ptr<ScreenLockSource> ScreenLockSource::logind() { return std::make_unique<LogindScreenLockSource>(); }

ScreenLockFlag::ScreenLockFlag(std::unique_ptr<ScreenLockSource> source) : source_(std::move(source)) {
    std::weak_ptr<State> weak = state_;
    source_->watch([weak](bool locked) {
        if (auto state = weak.lock()) {
            std::lock_guard guard(state->lock);
            state->locked = locked;
        }
    });
}

ScreenLockFlag::~ScreenLockFlag() = default;

const std::shared_ptr<ScreenLockFlag>& ScreenLockFlag::shared() {
    static const auto* flag = new std::shared_ptr<ScreenLockFlag>(std::make_shared<ScreenLockFlag>(ScreenLockSource::logind()));
    return *flag;
}

bool ScreenLockFlag::locked() const {
    std::lock_guard guard(state_->lock);
    return state_->locked;
}

}  // namespace morrowlake
