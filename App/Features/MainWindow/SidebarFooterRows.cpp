#include "App/Features/MainWindow/SidebarFooterRows.hpp"

#include "App/Features/MainWindow/Navigator.hpp"

namespace morrowlake {

namespace {

const CollectorStatus* missingPermission(const std::map<CollectorKind, CollectorStatus>& statuses, CollectorKind kind) {
    auto found = statuses.find(kind);
    if (found == statuses.end() || found->second.value != CollectorStatus::missingPermission) return nullptr;
    return &found->second;
}

}  // namespace

SidebarFooterRows SidebarFooterRows::make(CaptureSummary summary, bool ready,
                                          const std::map<CollectorKind, CollectorStatus>& statuses,
                                          bool wifiTrackingEnabled, MainWindowSection section) {
    SidebarFooterRows rows;
    rows.status = {std::string(summary.title()), std::string(summary.symbol())};
    rows.statusDetail = std::string(summary.detail());
    rows.statusEnabled = ready;
    if (missingPermission(statuses, CollectorKind::window)) {
        rows.accessibility = Label{"Why apps & websites are missing", "macwindow.badge.plus"};
        rows.accessibilityHint = "Opens Settings \u203a Capture, which says what window capture needs here";
    }
    if (wifiTrackingEnabled && missingPermission(statuses, CollectorKind::wifi))
        rows.wifi = Label{"Allow Wi-Fi names", "wifi.exclamationmark"};
    if (const CollectorStatus* file = missingPermission(statuses, CollectorKind::file); file && !file->text.empty())
        rows.fileAccess = Label{"Files need " + file->text, "folder.badge.questionmark"};
    if (section == MainWindowSection::settings) {
        rows.sectionButton = {"Back to activity", "arrow.left"};
        rows.sectionButtonID = "nav-activity";
    } else {
        rows.sectionButton = {"Settings", "gearshape"};
        rows.sectionButtonID = "nav-settings";
    }
    return rows;
}

void openSettings(Navigator& navigator, SettingsPane pane, std::optional<std::string> anchor) {
    if (anchor) navigator.settingsAnchor = std::move(anchor);
    navigator.settingsPane = pane;
    navigator.section = MainWindowSection::settings;
}

void toggleSection(Navigator& navigator) {
    navigator.section = navigator.section == MainWindowSection::settings ? MainWindowSection::activity
                                                                         : MainWindowSection::settings;
}

}  // namespace morrowlake
