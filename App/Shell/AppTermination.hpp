#pragma once

#include <chrono>
#include <functional>

#include "App/Shell/MainTask.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

// The one way the application quits: the registered quit work runs once, and termination goes
// on when it has finished or the limit has passed, whichever comes first.
class AppTermination {
public:
    // A main-thread operation started by calling it.
    using Work = std::function<MainTask<void>()>;

    static constexpr std::chrono::milliseconds defaultLimit{3000};

    static Work work;
    static std::chrono::milliseconds limit;
    // How the process finally ends; QCoreApplication::exit(exitCode) unless a test replaces it.
    static std::function<void()> exitApplication;
    // The process's exit status; 0 unless a run that failed in part (the snapshot mode) says so.
    static int exitCode;

    // The first launch task: registers the quit work, then awaits `bootstrap`. The quit work
    // waits for that start-up to end before it awaits `shutdown`, so a quit during start-up
    // still stops every service start-up began, in order (both within the limit).
    static MainTask<void> launch(Work shutdown, Work bootstrap);

    // Returns once the work has finished or the limit passed. A call while a run is under way
    // waits for that run instead of returning at once, so a second quit never cuts the
    // collectors' flush or the session end short.
    static MainTask<void> run();
    static bool isRunning();
    // Queues the termination request behind the caller's current work.
    static void requestQuit();
    // The termination request itself: asks the delegate and exits when it allows.
    static void terminate();

    static void resetForTesting();
};

enum class TerminateReply { terminateNow, terminateLater };

class AppDelegate {
public:
    // `reply` is the deferred answer: called once termination may go on.
    TerminateReply applicationShouldTerminate(const std::function<void()>& reply);
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

private:
    Logger log{"app"};
};

}  // namespace morrowlake
