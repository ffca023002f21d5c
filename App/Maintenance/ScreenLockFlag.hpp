#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace morrowlake {

// Where lock and unlock news comes from; the live one follows logind's LockedHint.
class ScreenLockSource {
public:
    using Handler = std::function<void(bool locked)>;
    virtual ~ScreenLockSource() = default;
    // Calls `handler` on a thread of its own with every change, and with the current value
    // when it is known to be locked at the start. Never stops while the source lives.
    virtual void watch(Handler handler) = 0;

    // The logind session over the system bus; idle when there is neither bus nor session.
    static std::unique_ptr<ScreenLockSource> logind();
};

// Whether the screen is locked, for the maintenance suitability check, which runs on the
// scheduler's actor: reads and writes go under one lock.
class ScreenLockFlag {
public:
    explicit ScreenLockFlag(std::unique_ptr<ScreenLockSource> source);
    ~ScreenLockFlag();
    ScreenLockFlag(const ScreenLockFlag&) = delete;
    ScreenLockFlag& operator=(const ScreenLockFlag&) = delete;

    // Made on first use over logind and kept for the process.
    static const std::shared_ptr<ScreenLockFlag>& shared();

    bool locked() const;

private:
    // The source's handler holds the state weakly, so a late notification finds nothing.
    struct State {
        std::mutex lock;
        bool locked = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::unique_ptr<ScreenLockSource> source_;
};

}  // namespace morrowlake
