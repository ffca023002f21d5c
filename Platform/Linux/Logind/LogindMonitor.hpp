#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Watches this login session in systemd-logind over the system bus with sd-bus: the session's
// LockedHint and Active changes and the manager's PrepareForSleep, holding a sleep delay
// inhibitor so the caller can write before the machine sleeps. Plain Linux, nothing of ours.
namespace morrowlake::platform::logind {

enum class SessionEvent { locked, unlocked, preparingForSleep, resumed, becameActive, resignedActive };

class LogindMonitor {
public:
    using Handler = std::function<void(SessionEvent)>;

    // Starts watching on its own thread; the handler runs there. Without a system bus or a
    // session the monitor stays idle and `isConnected()` is false.
    explicit LogindMonitor(Handler handler);
    ~LogindMonitor();
    LogindMonitor(const LogindMonitor&) = delete;
    LogindMonitor& operator=(const LogindMonitor&) = delete;

    bool isConnected() const { return connected_.load(); }
    // Lets a pending sleep go on: drops the delay inhibitor (taken again after the wake). Also
    // dropped on its own after a few seconds, so a busy consumer never holds the machine awake.
    void releaseSleepDelay();

private:
    void run();
    void takeInhibitor();
    void dropInhibitor();
    void handlePropertiesChanged(void* message);
    void handlePrepareForSleep(void* message);
    void refreshProperty(const char* name);
    void applyProperty(const std::string& name, bool value);
    static int onPropertiesChanged(void* message, void* self, void* error);
    static int onPrepareForSleep(void* message, void* self, void* error);

    Handler handler_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> stopping_{false};
    int wakeFD_ = -1;
    void* bus_ = nullptr;  // sd_bus*, used on the monitor thread only
    std::string sessionPath_;
    std::optional<bool> locked_;
    std::optional<bool> active_;

    std::mutex inhibitorMutex_;
    int inhibitorFD_ = -1;
    bool sleeping_ = false;
    uint64_t sleepDeadlineMicroseconds_ = 0;  // CLOCK_MONOTONIC, when the delay is dropped anyway

    std::thread thread_;
};

}  // namespace morrowlake::platform::logind
