#pragma once

// Fakes of the machine's readings, the lock source and the daily pass for the maintenance tests.

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/Maintenance/ScreenLockFlag.hpp"
#include "Core/Maintenance/MaintenanceScheduler.hpp"

namespace morrowlake::testing {

class FakeConditions final : public MaintenanceConditions {
public:
    std::optional<double> idleSeconds() const override { return note("idle"), idle; }
    bool screenLocked() const override { return note("locked"), false; }
    PowerState power() const override { return note("power"), powerState; }
    ThermalState thermalState() const override { return note("thermal"), thermal; }
    bool lowPowerMode() const override { return note("lowPower"), lowPower; }

    std::vector<std::string> reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    int idleReads() const {
        int count = 0;
        for (const auto& read : reads())
            if (read == "idle") ++count;
        return count;
    }

    std::optional<double> idle = 600;
    PowerState powerState = PowerState::mains;
    ThermalState thermal = ThermalState::nominal;
    bool lowPower = false;

private:
    void note(const char* what) const {
        std::lock_guard lock(mutex_);
        reads_.push_back(what);
    }
    mutable std::mutex mutex_;
    mutable std::vector<std::string> reads_;
};

// Hands the flag's handler to the test, which plays logind; without a slot it stays unlocked.
class FakeLockSource final : public ScreenLockSource {
public:
    explicit FakeLockSource(Handler* slot = nullptr) : slot_(slot ? slot : &own_) {}
    void watch(Handler handler) override { *slot_ = std::move(handler); }

private:
    Handler own_;
    Handler* slot_;
};

// A daily pass that only counts: the automatic pass and the launch sweep.
class CountingPass final : public MaintenancePass {
public:
    std::optional<MaintenanceReport> runIfNeeded(ShouldContinue) override {
        ++automatic;
        return std::nullopt;
    }
    MaintenanceReport runNow(ShouldContinue) override { throw std::logic_error("no manual pass here"); }
    std::optional<std::string> lastRunDay() override { return day; }

    std::atomic<int> automatic{0};
    std::string day = "2026-12-19";
};

}  // namespace morrowlake::testing
