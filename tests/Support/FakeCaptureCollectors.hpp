#pragma once

// Recording collectors for the capture wiring: every call a collector receives lands, in order,
// in one shared call log as "name.call(argument)".

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "App/Capture/CaptureCollectors.hpp"
#include "App/Shell/MainTask.hpp"
#include "Support/MainLoopWaits.hpp"

namespace morrowlake::testing {

class CallLog {
public:
    void add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(calls_, {});
    }
    // What every collector of `kind` reports from now on; running until set.
    void setStatus(CollectorKind kind, CollectorStatus status) {
        std::lock_guard lock(mutex_);
        statuses_.insert_or_assign(kind, std::move(status));
    }
    CollectorStatus status(CollectorKind kind) {
        std::lock_guard lock(mutex_);
        auto found = statuses_.find(kind);
        return found == statuses_.end() ? CollectorStatus::makeRunning() : found->second;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::map<CollectorKind, CollectorStatus> statuses_;
};

inline std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

template <typename Interface>
class Recorder : public Interface {
public:
    Recorder(std::shared_ptr<CallLog> log, std::string name, CollectorKind kind)
        : log_(std::move(log)), name_(std::move(name)), kind_(kind) {}
    CollectorKind kind() const override { return kind_; }
    asio::awaitable<CollectorStatus> status() override { co_return log_->status(kind_); }
    asio::awaitable<void> start() override {
        record("start");
        co_return;
    }
    asio::awaitable<void> stop() override {
        record("stop");
        co_return;
    }
    asio::awaitable<void> setPaused(bool paused) override {
        record(paused ? "setPaused(1)" : "setPaused(0)");
        co_return;
    }

protected:
    void record(const std::string& call) { log_->add(name_ + "." + call); }

private:
    std::shared_ptr<CallLog> log_;
    std::string name_;
    CollectorKind kind_;
};

class FakeSession final : public Recorder<SessionCapture> {
public:
    using Recorder::Recorder;
    using Recorder::stop;
    asio::awaitable<void> stop(std::string reason) override {
        record("stop(" + reason + ")");
        co_return;
    }
    asio::awaitable<void> setIdleThreshold(double seconds) override {
        record("setIdleThreshold(" + number(seconds) + ")");
        co_return;
    }
};

class FakeWindow final : public Recorder<WindowCapture> {
public:
    using Recorder::Recorder;
    asio::awaitable<void> apply(Settings settings) override {
        record("apply(" + number(settings.windowPollSeconds) + ")");
        co_return;
    }
    asio::awaitable<bool> refreshPermission() override {
        record("refreshPermission");
        co_return true;
    }
};

template <typename Interface>
class FakeSwitched : public Recorder<Interface> {
public:
    using Recorder<Interface>::Recorder;
    asio::awaitable<void> setEnabled(bool enabled) override {
        this->record(enabled ? "setEnabled(1)" : "setEnabled(0)");
        co_return;
    }
    asio::awaitable<void> pollOnce() override {
        this->record("pollOnce");
        co_return;
    }
};

class FakeDevices final : public FakeSwitched<DeviceCapture> {
public:
    using FakeSwitched::FakeSwitched;
    asio::awaitable<void> setMinimumSeconds(int64_t seconds) override {
        record("setMinimumSeconds(" + std::to_string(seconds) + ")");
        co_return;
    }
};

class FakeFile final : public Recorder<FileCapture> {
public:
    FakeFile(std::shared_ptr<CallLog> log, std::string name, Settings settings, double flushInterval)
        : Recorder(std::move(log), std::move(name), CollectorKind::file), settings(std::move(settings)),
          flushInterval(flushInterval) {}
    asio::awaitable<std::vector<NoisyDirectory>> noisyDirectories() override {
        record("noisy");
        co_return noisy;
    }
    const Settings settings;
    const double flushInterval;
    std::vector<NoisyDirectory> noisy;
};

// Numbers each file collector and Codex reader it builds: "file#1", "file#2", ….
class FakeCaptureFactory final : public CaptureFactory {
public:
    explicit FakeCaptureFactory(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

    CaptureCollectorSet makeCollectors(const CaptureParts&, const Settings&) override {
        return {std::make_shared<FakeSession>(log_, "session", CollectorKind::session),
                std::make_shared<FakeWindow>(log_, "window", CollectorKind::window),
                std::make_shared<FakeSwitched<SwitchedCapture>>(log_, "wifi", CollectorKind::wifi),
                std::make_shared<FakeDevices>(log_, "devices", CollectorKind::devices),
                std::make_shared<FakeSwitched<SwitchedCapture>>(log_, "power", CollectorKind::power),
                std::make_shared<FakeSwitched<SwitchedCapture>>(log_, "vpn", CollectorKind::vpn),
                std::make_shared<Recorder<PausableCollector>>(log_, "claude", CollectorKind::claudeInbox)};
    }
    std::shared_ptr<FileCapture> makeFile(const CaptureParts&, const Settings& settings, double flush) override {
        auto made = std::make_shared<FakeFile>(log_, "file#" + std::to_string(++files), settings, flush);
        lastFile = made;
        return made;
    }
    std::shared_ptr<PausableCollector> makeCodex(const CaptureParts&, const Settings&) override {
        return std::make_shared<Recorder<PausableCollector>>(log_, "codex#" + std::to_string(++codexes),
                                                             CollectorKind::codexSessions);
    }

    int files = 0;
    int codexes = 0;
    std::shared_ptr<FakeFile> lastFile;

private:
    std::shared_ptr<CallLog> log_;
};

}  // namespace morrowlake::testing
