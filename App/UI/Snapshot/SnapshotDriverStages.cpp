// The stages that walk the main window: its days, periods and trackers, the setup sheet, the
// settings panes and the report and export sheets. A stage only changes observed state, waits
// a fixed time for the window to follow and writes what is in front.

#include <exception>
#include <memory>

#include "App/Diagnostics/DiagnosticReportModel.hpp"
#include "App/Model/AppModel.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/UI/Snapshot/SnapshotDriver.hpp"
#include "App/UI/Snapshot/SnapshotStages.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/FilePermissions.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {
namespace {

// A value already held is cleared first, so the window follows every assignment: the dark
// pass's first day, still today's key from the light pass, routes the window again.
template <typename T>
void follow(Observed<std::optional<T>>& field, T value) {
    if (field.get() == value) field = std::nullopt;
    field = std::move(value);
}

void anchor(SnapshotDriver& driver, const char* row) { follow(driver.activityAnchor, std::string(row)); }

// The model's report for `session`, made only once `release` is set; an empty one when the
// session was closed before its turn, since nobody reads it then, and the one it holds when
// another hand already made it.
MainTask<DiagnosticReport> reportAfter(QPointer<AppModel> model, std::weak_ptr<DiagnosticReportModel> session,
                                       std::shared_ptr<MainEvent> release) {
    co_await release->wait();
    const std::shared_ptr<DiagnosticReportModel> shown = session.lock();
    if (!model || !shown || model->diagnosticReport() != shown) co_return DiagnosticReport{};
    if (const std::optional<DiagnosticReport>& made = shown->report.get()) co_return *made;
    MainTask<DiagnosticReport> making = model->makeDiagnosticReport();
    co_return co_await std::move(making);
}

}  // namespace

std::string SnapshotDriver::todayKey() const {
    const Instant now = model ? model->clock().now() : SystemClock::shared()->now();
    return LocalDay::dayKey(now, Calendar::current());
}

void SnapshotDriver::openSettings() {
    if (!MainWindowOpener::settingsOpener) return;
    MainWindowOpener::settingsOpener();
    if (MainWindowOpener::activateApplication) MainWindowOpener::activateApplication();
}

MainTask<void> SnapshotDriver::captureDays(std::string suffix, std::filesystem::path folder) {
    const Calendar calendar = Calendar::current();
    const std::string today = todayKey();
    for (const SnapshotStages::DayEntry& entry : SnapshotStages::dayEntries(today, calendar)) {
        follow(forcedDayKey, entry.dayKey);
        co_await sleep(SnapshotStages::settleWait);
        writeWindow(SnapshotStages::dayStem(entry.label) + suffix, folder);
        if (entry.label == "today") {
            anchor(*this, SnapshotStages::timelineAnchor);
            co_await sleep(SnapshotStages::shortWait);
            writeWindow("day-timeline-" + suffix, folder);
            anchor(*this, SnapshotStages::topAnchor);
            co_await sleep(SnapshotStages::shortWait);
            // Around the expanded and facts images only; no view follows either yet.
            expandsClusters = true;
            co_await sleep(SnapshotStages::settleWait);
            writeWindow("day-expanded-" + suffix, folder);
            expandsClusters = false;
            co_await sleep(SnapshotStages::shortWait);
        } else if (entry.label == "raw") {
            forcesDaySelection = true;
            co_await sleep(SnapshotStages::settleWait);
            writeWindow("day-facts-" + suffix, folder);
            forcesDaySelection = false;
            co_await sleep(SnapshotStages::shortWait);
        }
    }
    follow(forcedDayKey, today);
    co_await sleep(SnapshotStages::shortWait);
}

MainTask<void> SnapshotDriver::captureOverviewRanges(std::string suffix, std::filesystem::path folder) {
    const Calendar calendar = Calendar::current();
    for (HistoryRangePreset preset : SnapshotStages::overviewPresets) {
        follow(forcedRange, SnapshotStages::overviewRange(preset, todayKey(), calendar));
        co_await sleep(SnapshotStages::settleWait);
        writeWindow(SnapshotStages::overviewStem(preset) + suffix, folder);
    }
    follow(forcedRange, SnapshotStages::twoDayRange(todayKey(), calendar));
    co_await sleep(SnapshotStages::settleWait);
    anchor(*this, SnapshotStages::timelineAnchor);
    co_await sleep(SnapshotStages::shortWait);
    writeWindow("timeline-two-days-" + suffix, folder);
    anchor(*this, SnapshotStages::topAnchor);
    co_await sleep(SnapshotStages::shortWait);
}

MainTask<void> SnapshotDriver::captureTrackers(std::string suffix, std::filesystem::path folder) {
    if (!model) co_return;
    // Directly, not through `forcedRange`, which keeps the two-day range.
    model->navigator.period = SnapshotStages::trackerPeriod();
    co_await sleep(SnapshotStages::settleWait);
    anchor(*this, SnapshotStages::statisticsAnchor);
    co_await sleep(SnapshotStages::shortWait);
    writeWindow("activity-statistics-" + suffix, folder);
    anchor(*this, SnapshotStages::topAnchor);
    if (!model) co_return;
    ActivityModel& activity = model->activity;
    if (!activity.trackers.get().empty()) {
        activity.focusedTracker = activity.trackers.get().front().id;
        activity.focusRevision = activity.focusRevision.get() + 1;
        co_await sleep(SnapshotStages::shortWait);
        writeWindow("tracker-focused-" + suffix, folder);
        if (!model) co_return;
    }
    model->activity.begin(std::nullopt);
    model->activity.discovery.setQuery(SnapshotStages::laneSearchText);
    co_await sleep(SnapshotStages::shortWait);
    writeWindow("tracker-search-" + suffix, folder);
    if (model) model->activity.cancelEditing();
    showsRangeCalendar = true;
    co_await sleep(SnapshotStages::shortWait);
    writeWindow("period-calendar-" + suffix, folder);
    showsRangeCalendar = false;
}

MainTask<void> SnapshotDriver::captureOnboarding(std::string suffix, std::filesystem::path folder) {
    if (!model) co_return;
    model->startOnboarding();
    co_await sleep(SnapshotStages::settleWait);
    for (OnboardingStep step : OnboardingStep::allCases()) {
        if (model) {
            if (std::shared_ptr<OnboardingModel> onboarding = model->onboarding(); onboarding && !onboarding->isFinishing()) {
                OnboardingProgress progress = onboarding->progress();
                progress.step = step;
                onboarding->setProgress(progress);
                onboarding->stepChanged();
            }
        }
        co_await sleep(SnapshotStages::shortWait);
        writeWindow(SnapshotStages::onboardingStem(step) + suffix, folder);
    }
    if (model) model->dismissOnboarding();
    co_await sleep(SnapshotStages::shortWait);
}

MainTask<void> SnapshotDriver::captureSettings(std::string suffix, std::filesystem::path folder) {
    openSettings();
    co_await sleep(SnapshotStages::settleWait);
    for (SettingsPane pane : allSettingsPanes) {
        follow(forcedSettingsPane, pane);
        co_await sleep(SnapshotStages::shortWait);
        writeWindow(SnapshotStages::settingsStem(pane) + suffix, folder);
    }
    forcedSettingsPane = std::nullopt;
    if (model) model->navigator.section = MainWindowSection::activity;
    follow(forcedSection, MainWindowSection::activity);
    co_await sleep(SnapshotStages::shortWait);
}

MainTask<void> SnapshotDriver::captureDiagnostics(std::string suffix, std::filesystem::path folder) {
    if (!model) co_return;
    openSettings();
    follow(forcedSettingsPane, SettingsPane::general);
    co_await sleep(SnapshotStages::settleWait);
    writeWindow("diagnostics-general-" + suffix, folder);
    if (!model) co_return;
    // The report waits for the making image: a fast machine would otherwise finish it within
    // the wait, and the image would show the report instead of the sheet making it.
    std::shared_ptr<MainEvent> release;
    if (!model->diagnosticReport()) {
        auto session = std::make_shared<DiagnosticReportModel>();
        release = std::make_shared<MainEvent>();
        MainTask<void>::startDetached(
            session->load([held = QPointer<AppModel>(model), weak = std::weak_ptr(session), release] {
                return reportAfter(held, weak, release);
            }));
        model->setDiagnosticReport(session);
    }
    model->presentDiagnosticReport();
    co_await sleep(SnapshotStages::shortWait);
    writeWindow("diagnostics-making-" + suffix, folder);
    if (release) release->set();
    // Only read: the sheet's own task makes the report. Once it is there the checks pass at once.
    for (int check = 0; check < SnapshotStages::reportChecks && model; ++check) {
        const std::shared_ptr<DiagnosticReportModel>& session = model->diagnosticReport();
        if (!session || !session->report.get()) co_await sleep(SnapshotStages::reportPoll);
    }
    co_await sleep(SnapshotStages::shortWait);
    writeWindow("diagnostics-report-" + suffix, folder);
    if (!model) co_return;
    if (const std::shared_ptr<DiagnosticReportModel> session = model->diagnosticReport(); session && session->report.get()) {
        // Paths and settings: owner-only, renamed into place like the images.
        const std::string name = SnapshotStages::reportTextName(suffix);
        try {
            AtomicFile::write(folder / name, session->report.get()->text, FilePermissions::fileMode);
        } catch (const FileError& error) {
            Log::app().error("Could not write the report text %{public}s: %{public}s",
                             {name, FileError::describe(error.errorNumber())});
        } catch (const std::exception& error) {
            Log::app().error("Could not write the report text %{public}s: %{public}s", {name, std::string(error.what())});
        }
    }
    model->setDiagnosticReport(nullptr);
    forcedSettingsPane = std::nullopt;
    model->navigator.section = MainWindowSection::activity;
    follow(forcedSection, MainWindowSection::activity);
    co_await sleep(SnapshotStages::shortWait);
}

MainTask<void> SnapshotDriver::captureExport(std::string suffix, std::filesystem::path folder) {
    if (!model) co_return;
    model->presentExport();
    co_await sleep(SnapshotStages::settleWait);
    writeWindow("export-sheet-" + suffix, folder);
    if (model) model->setExportSheet(nullptr);
    co_await sleep(SnapshotStages::shortWait);
}

}  // namespace morrowlake
