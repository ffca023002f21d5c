#pragma once

#include <map>
#include <optional>
#include <string>

#include "App/Features/MainWindow/MainWindowSection.hpp"
#include "App/Features/Settings/SettingsPane.hpp"
#include "Collectors/Framework/CaptureSummary.hpp"
#include "Collectors/Framework/CollectorKind.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"

namespace morrowlake {

class Navigator;

// What the main window's sidebar footer shows, worked out from the model's state on every
// change: the capture headline, the permission rows that apply, and the section button.
struct SidebarFooterRows {
    struct Label {
        std::string title;
        std::string symbol;
        bool operator==(const Label&) const = default;
    };

    Label status;
    std::string statusDetail;
    // The status row and the agent-access switch work only once start-up is ready.
    bool statusEnabled = false;
    // Each permission row, when its collector misses a permission; in this order.
    std::optional<Label> accessibility;
    // What the window-capture row does, as its tooltip.
    std::string accessibilityHint;
    std::optional<Label> wifi;
    std::optional<Label> fileAccess;
    Label sectionButton;
    std::string sectionButtonID;

    static SidebarFooterRows make(CaptureSummary summary, bool ready,
                                  const std::map<CollectorKind, CollectorStatus>& statuses, bool wifiTrackingEnabled,
                                  MainWindowSection section);

    bool operator==(const SidebarFooterRows&) const = default;
};

// The Capture pane's section that explains window capture, where the footer's row leads.
inline constexpr const char* windowCaptureAnchor = "window-capture";

// Opens Settings on `pane`: the anchor, the pane, then the section, each only when it differs,
// so a window already there is not disturbed.
void openSettings(Navigator& navigator, SettingsPane pane, std::optional<std::string> anchor = std::nullopt);

// The section button: Settings from Activity, Activity from Settings.
void toggleSection(Navigator& navigator);

}  // namespace morrowlake
