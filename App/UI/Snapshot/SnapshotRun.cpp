#include "App/UI/Snapshot/SnapshotRun.hpp"

#include <vector>

namespace morrowlake {

std::string_view snapshotStageName(SnapshotStage stage) {
    switch (stage) {
        case SnapshotStage::days: return "captureDays";
        case SnapshotStage::overviewRanges: return "captureOverviewRanges";
        case SnapshotStage::trackers: return "captureTrackers";
        case SnapshotStage::onboarding: return "captureOnboarding";
        case SnapshotStage::settings: return "captureSettings";
        case SnapshotStage::diagnostics: return "captureDiagnostics";
        case SnapshotStage::exportSheet: return "captureExport";
        case SnapshotStage::menuBar: return "captureMenuBar";
    }
    return "captureMenuBar";
}

std::vector<SnapshotStage> SnapshotRun::stages(const SnapshotSwitches& switches) {
    std::vector<SnapshotStage> stages{SnapshotStage::days, SnapshotStage::overviewRanges, SnapshotStage::trackers};
    if (switches.onboarding) stages.push_back(SnapshotStage::onboarding);
    if (switches.settings) stages.push_back(SnapshotStage::settings);
    if (switches.diagnostics) stages.push_back(SnapshotStage::diagnostics);
    if (switches.exportStage) stages.push_back(SnapshotStage::exportSheet);
    stages.push_back(SnapshotStage::menuBar);
    return stages;
}

MainTask<void> SnapshotRun::perform(SnapshotSwitches switches, std::filesystem::path folder, Steps steps) {
    steps.createFolder(folder);
    // The opener comes with the menu-bar label's task; a run started before it waits a while.
    for (int check = 0; check < openerChecks; ++check) {
        if (steps.hasOpener()) break;
        co_await steps.sleep(openerPoll);
    }
    if (steps.hasOpener()) steps.openMainWindow();
    steps.activate();
    co_await steps.sleep(afterOpening);
    for (int check = 0; check < startUpChecks && steps.isStartingUp(); ++check) co_await steps.sleep(startUpPoll);
    steps.dismissOnboarding();
    co_await steps.sleep(afterDismissing);
    steps.sizeMainWindow(switches.compact ? compactSize : regularSize);

    if (switches.menuOnly) {
        steps.setAppearance(Appearance::Choice::dark);
        co_await steps.capture(SnapshotStage::menuBar, "dark");
        co_return;
    }
    const std::vector<SnapshotStage> order = stages(switches);
    for (const Appearing& appearing : appearances) {
        steps.setAppearance(appearing.choice);
        co_await steps.sleep(afterAppearance);
        steps.setForcedSection(MainWindowSection::activity);
        co_await steps.sleep(afterSection);
        for (SnapshotStage stage : order) co_await steps.capture(stage, appearing.suffix);
    }
    steps.setAppearance(Appearance::Choice::none);
    steps.setForcedSection(std::nullopt);
    steps.logWritten(folder);
    steps.quit();
}

}  // namespace morrowlake
