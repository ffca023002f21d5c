#include "App/UI/ViewParts.hpp"

#include "App/Model/AppModel.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/UI/Activity/AttentionOverviewView.hpp"
#include "App/UI/Activity/SetupChecklist.hpp"
#include "App/UI/Controls/AccessQuickSwitch.hpp"
#include "App/UI/MainWindow/SidebarFooter.hpp"
#include "App/UI/Onboarding/OnboardingSheet.hpp"
#include "App/UI/Settings/About/DiagnosticReportSheet.hpp"
#include "App/UI/Settings/Privacy/ExportSheet.hpp"
#include "App/UI/Settings/SettingsPanes.hpp"
#include "App/UI/Settings/SettingsView.hpp"

namespace morrowlake {

ActivityStatisticsView::MakeOverview attentionOverviews(AppModel& model) {
    return [owner = &model](AttentionSummary summary, bool includesToday, const QString& period) {
        return new AttentionOverviewView(owner->captureStatus(), owner->navigator, std::move(summary), includesToday,
                                         period);
    };
}

ActivityView::Parts activityViewParts(AppModel& model) {
    return ActivityView::Parts{
        model.navigator,
        [owner = &model](QWidget* parent) {
            return new SetupChecklist(owner->captureStatus(), owner->storedSettings(), owner->navigator, nullptr, parent);
        },
        attentionOverviews(model),
    };
}

MainWindow::Parts mainWindowParts(AppModel& model) {
    AppModel* owner = &model;
    return MainWindow::Parts{
        .window = model.mainWindowModel(),
        .navigator = model.navigator,
        .activity = model.activity,
        .settings = model.storedSettings(),
        .activityPage = activityViewParts(model),
        .footer =
            [owner](QWidget* parent) {
                return new SidebarFooter(owner->captureStatus(), owner->storedSettings(), owner->navigator,
                                         new AccessQuickSwitch(owner->accessPane(),
                                                               [owner] { openSettings(owner->navigator, SettingsPane::access); }),
                                         parent);
            },
        .settingsPage =
            [owner](QWidget* parent) {
                return new SettingsView(
                    owner->settingsWindow(), [owner](SettingsPane pane) { return makeSettingsPane(pane, *owner); }, parent);
            },
        .onboardingSheet = [owner](std::shared_ptr<OnboardingModel> session) -> QWidget* {
            return new OnboardingSheet(*owner, std::move(session));
        },
        .diagnosticReportSheet = [owner](std::shared_ptr<DiagnosticReportModel> session) -> QWidget* {
            return new DiagnosticReportSheet(std::move(session));
        },
        .exportSheet = [owner](std::shared_ptr<ExportModel> session) -> QWidget* {
            return new ExportSheet(std::move(session), owner->exportSources());
        },
    };
}

MenuBarPopover::Parts menuBarParts(AppModel& model) {
    AppModel* owner = &model;
    return MenuBarPopover::Parts{
        .tray = model.trayModel(),
        .navigator = model.navigator,
        .settings = model.storedSettings(),
        .clearHistory = model.clearHistoryModel(),
        .pool = model.threads().blocking(),
        .clock = model.sharedClock(),
        .sources =
            MenuBarModel::Sources{
                [owner] { return owner->bootstrap(); },
                [owner] { return owner->featureStores(); },
                [owner] { return owner->settings().roots; },
            },
    };
}

}  // namespace morrowlake
