#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Collectors/Framework/CollectorKind.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"
#include "Core/Agents/Claude/ClaudeHookStatus.hpp"

namespace morrowlake {

class Navigator;

// One line of the setup checklist.
struct SetupChecklistItem {
    std::string id;
    std::string title;
    std::string detail;
    bool isDone = false;
    std::string action;           // the button's title, ending in "…"
    std::function<void()> perform;  // main thread
};

// What is left to set up before capture is complete, apart from the card's widgets.
struct SetupChecklistRules {
    static constexpr const char* heading = "Finish setting up";

    // Missing only while the window collector last reported a missing permission.
    static bool accessibilityGranted(const std::map<CollectorKind, CollectorStatus>& statuses);
    static bool isHookDone(const ClaudeHookStatus& status) { return status.isInstalled(); }
    // Some item, the optional hook included, is not done. `hasRoots`: a folder is watched.
    static bool isIncomplete(const std::map<CollectorKind, CollectorStatus>& statuses, bool hasRoots,
                             const ClaudeHookStatus& hook);
    // The three items in their order, in this system's words.
    static std::vector<SetupChecklistItem> items(const std::map<CollectorKind, CollectorStatus>& statuses,
                                                 bool hasRoots, const ClaudeHookStatus& hook,
                                                 std::function<void()> requestAccessibility,
                                                 std::function<void()> openCapture);
    // The settings at the Capture pane; a field already in place is not written again.
    static void openCapture(Navigator& navigator);
    // The button's accessibility label: the title, ": " and the action without its "…".
    static std::string buttonLabel(const SetupChecklistItem& item);
};

}  // namespace morrowlake
