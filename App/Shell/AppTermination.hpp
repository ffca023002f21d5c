#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "Core/Foundation/Log.hpp"

namespace morrowlake {

// The one way the application quits: the registered quit work runs once, and termination goes
// on when it has finished or the limit has passed, whichever comes first.
class AppTermination {
public:
    using Done = std::function<void()>;
    // Calls its argument on the main thread once the work is over.
    using Work = std::function<void(Done)>;

    static constexpr std::chrono::milliseconds defaultLimit{3000};

    static Work work;
    static std::chrono::milliseconds limit;
    // How the process finally ends; QCoreApplication::exit(0) unless a test replaces it.
    static std::function<void()> exitApplication;

    // `done` runs once the work has finished or the limit passed. A call while a run is under
    // way waits for that run instead of ending at once, so a second quit never cuts the
    // collectors' flush or the session end short.
    static void run(Done done);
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
