#pragma once

#include <optional>
#include <string>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class UpdaterBox;

// What the Updates pane derives from the updater box and the build, each time it is shown.
struct UpdatePaneRules {
    UpdatePaneRules() = delete;

    static constexpr const char* notChecking = "not checking";
    static constexpr const char* notCheckedYet = "not checked yet";
    static constexpr const char* maintenanceFootnote =
        "An update never installs while maintenance is running; it installs as soon as the pass finishes.";
    static constexpr const char* historyFootnote = "Update checks do not include your activity history.";

    // A running updater: the box holds a controller and is not stopped.
    static bool isLive(const UpdaterBox& box);
    // "0.4.0 (57)": the short version ("0.1" when empty) and the build number ("1" without one).
    static std::string version(const std::string& shortVersion, const std::optional<std::string>& build);
    // Of this build.
    static std::string version();
    // "not checking", "not checked yet", or the last check's abbreviated date and short time.
    static std::string lastCheckText(bool isLive, const std::optional<Instant>& lastCheck,
                                     const Calendar& calendar = Calendar::current());
    // Silent installation can change only while the updater runs and checks on its own.
    static bool silentEnabled(bool isLive, bool checksAutomatically) { return isLive && checksAutomatically; }
};

}  // namespace morrowlake
