#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace morrowlake {

// The restart: the tool waits for this process to end and starts the application again, so the
// single-instance claim does not hand the new copy straight back to us.
struct Relauncher {
    static bool isRestarting;
    // Finds the tool; AccessHelper::path() unless a test replaces it.
    static std::function<std::optional<std::string>()> toolLocator;
    // Shows "Morrowlake could not restart itself." and answers whether Quit was chosen; set by
    // the window side (no alert without it).
    static std::function<bool()> explain;

    // Starts the tool with "--relaunch-after", our pid and `bundleURL` (our environment, the
    // null device as its streams, a session of its own) and queues the quit. True when a
    // restart is under way; at most one tool per process.
    static bool relaunch(const std::filesystem::path& bundleURL);
    static void relaunchOrExplain();

    static void resetForTesting();
};

}  // namespace morrowlake
