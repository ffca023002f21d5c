// The stages over a started application model with a recording writer and sleep: what each
// writes, after which waits, in which state, and what it leaves for the next one.

#include "App/UI/Snapshot/SnapshotDriver.hpp"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "App/Diagnostics/DiagnosticReportModel.hpp"
#include "App/Features/Settings/Privacy/ExportModel.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/Startup/VisibleRefresh.hpp"
#include "App/UI/Snapshot/SnapshotStages.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"
// After the widget application: the model fixture then reuses it.
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

using std::chrono::milliseconds;

// One image the stage asked for, with the time it waited since the one before.
struct Written {
    std::string name;
    long waited;

    bool operator==(const Written&) const = default;
};

void PrintTo(const Written& written, std::ostream* out) { *out << written.name << " after " << written.waited << " ms"; }

class SnapshotDriverStageTest : public testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override {
        driver.resetForTesting();
        MainWindowOpener::resetForTesting();
        model = makeModel();
        testing::run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        ASSERT_TRUE(model->visibleRefresh());
        model->visibleRefresh()->enabled = false;
        driver.model = model.get();
        driver.sleep = [this](milliseconds delay) { return recordSleep(this, delay); };
        driver.writeWindow = [this](const std::string& name, const std::filesystem::path&) {
            written.push_back({name, std::exchange(waited, 0)});
            if (onWrite) onWrite(name);
        };
        today = LocalDay::dayKey(clock->now(), Calendar::current());
    }
    void TearDown() override {
        if (model) model->activity.cancelEditing();
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        driver.resetForTesting();
        MainWindowOpener::resetForTesting();
        testing::drainMainLoop();
        model.reset();
        testing::processWidgetEvents();
    }

    static MainTask<void> recordSleep(SnapshotDriverStageTest* self, milliseconds delay) {
        self->waited += long(delay.count());
        self->total += long(delay.count());
        if (self->onSleep) self->onSleep();
        co_return;
    }
    void runStage(MainTask<void> stage) { ASSERT_TRUE(testing::runToEnd(std::move(stage))); }
    std::vector<Written> named(const std::vector<std::pair<std::string, long>>& expected, const std::string& suffix) {
        std::vector<Written> list;
        for (const auto& [stem, wait] : expected) list.push_back({stem + suffix, wait});
        return list;
    }
    std::string key(int days) const { return *LocalDay::dayKey(days, today, Calendar::current()); }

    SnapshotDriver& driver = SnapshotDriver::shared();
    std::unique_ptr<AppModel> model;
    std::vector<Written> written;
    long waited = 0;
    long total = 0;
    std::function<void()> onSleep;
    std::function<void(const std::string&)> onWrite;
    std::string today;
};

TEST_F(SnapshotDriverStageTest, DaysWriteSixImagesAndEndOnTodayAtTheTop) {
    std::vector<std::string> seen;
    onWrite = [this, &seen](const std::string&) {
        seen.push_back(driver.forcedDayKey->value_or("none") + " " + driver.activityAnchor->value_or("none") +
                       (driver.expandsClusters.get() ? " expanded" : "") + (driver.forcesDaySelection.get() ? " facts" : ""));
    };
    runStage(driver.captureDays("light", folder.path()));
    EXPECT_EQ(written, named({{"day-today-", 2000}, {"day-timeline-", 1000}, {"day-expanded-", 3000}, {"day-raw-", 3000},
                              {"day-facts-", 2000}, {"day-stored-", 3000}},
                             "light"));
    EXPECT_EQ(waited, 1000);
    EXPECT_EQ(seen, (std::vector<std::string>{today + " none", today + " timeline", today + " top expanded",
                                              key(-1) + " top", key(-1) + " top facts", key(-20) + " top"}));
    EXPECT_FALSE(driver.expandsClusters.get());
    EXPECT_FALSE(driver.forcesDaySelection.get());
    EXPECT_EQ(driver.forcedDayKey.get(), today);
    EXPECT_EQ(driver.activityAnchor.get(), std::optional<std::string>("top"));
}

TEST_F(SnapshotDriverStageTest, TheDarkPassRoutesItsFirstDayToTodayAgain) {
    runStage(driver.captureDays("light", folder.path()));
    written.clear();
    std::vector<std::optional<std::string>> keys;
    QObject listening;
    QObject::connect(&driver, &SnapshotDriver::changed, &listening, [this, &keys](SnapshotDriver::Field field) {
        if (field == SnapshotDriver::Field::forcedDayKey) keys.push_back(driver.forcedDayKey.get());
    });
    std::optional<std::string> atFirstImage;
    onWrite = [this, &atFirstImage, &keys](const std::string& name) {
        if (name != "day-today-dark") return;
        atFirstImage = driver.forcedDayKey.get();
        // The window was asked to follow: the key was set again, not left as it was.
        EXPECT_EQ(keys, (std::vector<std::optional<std::string>>{std::nullopt, today}));
    };
    runStage(driver.captureDays("dark", folder.path()));
    EXPECT_EQ(atFirstImage, today);
    EXPECT_EQ(keys, (std::vector<std::optional<std::string>>{std::nullopt, today, key(-1), key(-20), today}));
    EXPECT_EQ(written.front().name, "day-today-dark");
}

TEST_F(SnapshotDriverStageTest, PeriodsWriteFivePresetsAndTheTwoDayTimelineAndKeepThatRange) {
    std::vector<std::optional<HistoryRange>> ranges;
    onWrite = [this, &ranges](const std::string&) { ranges.push_back(driver.forcedRange.get()); };
    runStage(driver.captureOverviewRanges("dark", folder.path()));
    EXPECT_EQ(written, named({{"overview-lastWeek-", 2000}, {"overview-thisMonth-", 2000}, {"overview-thisYear-", 2000},
                              {"overview-all-", 2000}, {"overview-custom-", 2000}, {"timeline-two-days-", 3000}},
                             "dark"));
    EXPECT_EQ(waited, 1000);
    const HistoryRange twoDays(HistoryRangePreset::custom, key(-1), today);
    ASSERT_EQ(ranges.size(), 6u);
    EXPECT_EQ(ranges[0], HistoryRange(HistoryRangePreset::lastWeek, key(-10), today));
    EXPECT_EQ(ranges[4], HistoryRange(HistoryRangePreset::custom, key(-10), today));
    EXPECT_EQ(ranges[5], twoDays);
    EXPECT_EQ(driver.forcedRange.get(), twoDays);
    EXPECT_EQ(driver.activityAnchor.get(), std::optional<std::string>("top"));

    // The range already held is cleared first: the window still follows it.
    driver.forcedRange = HistoryRange(HistoryRangePreset::lastWeek, key(-10), today);
    int changes = 0;
    QObject listening;
    QObject::connect(&driver, &SnapshotDriver::changed, &listening, [&changes](SnapshotDriver::Field field) {
        if (field == SnapshotDriver::Field::forcedRange) ++changes;
    });
    runStage(driver.captureOverviewRanges("dark", folder.path()));
    EXPECT_EQ(changes, 7);
}

TEST_F(SnapshotDriverStageTest, TrackersWriteFourWithATrackerThreeWithoutAndNoneWithoutAModel) {
    const ActivityTracker tracker(ActivityTracker::makeID(), "Deep work", {});
    const HistoryRange twoDays(HistoryRangePreset::custom, key(-1), today);
    driver.forcedRange = twoDays;
    std::vector<std::string> seen;
    onWrite = [this, &seen](const std::string& name) {
        ActivityModel& activity = model->activity;
        seen.push_back(name + ": " + std::string(rawValue(model->navigator.period->preset)) + " " +
                       driver.activityAnchor->value_or("none") + (activity.isEditing.get() ? " editing" : "") + " [" +
                       activity.search() + "]" + (driver.showsRangeCalendar.get() ? " calendar" : "") +
                       " focus " + std::to_string(activity.focusRevision.get()));
    };
    model->activity.trackers = std::vector<ActivityTracker>{tracker};
    runStage(driver.captureTrackers("light", folder.path()));
    EXPECT_EQ(written, named({{"activity-statistics-", 3000}, {"tracker-focused-", 1000}, {"tracker-search-", 1000},
                              {"period-calendar-", 1000}},
                             "light"));
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "activity-statistics-light: last7Days statistics [] focus 0",
                        "tracker-focused-light: last7Days top [] focus 1",
                        "tracker-search-light: last7Days top editing [Slack] focus 1",
                        "period-calendar-light: last7Days top [] calendar focus 1",
                    }));
    EXPECT_FALSE(model->activity.isEditing.get());
    EXPECT_EQ(model->activity.search(), "");
    EXPECT_FALSE(driver.showsRangeCalendar.get());
    EXPECT_EQ(model->activity.focusedTracker.get(), tracker.id);
    EXPECT_EQ(driver.forcedRange.get(), twoDays);
    EXPECT_EQ(model->navigator.period.get(), HistoryRange(HistoryRangePreset::last7Days));

    written.clear();
    model->activity.trackers = std::vector<ActivityTracker>{};
    runStage(driver.captureTrackers("dark", folder.path()));
    EXPECT_EQ(written, named({{"activity-statistics-", 3000}, {"tracker-search-", 1000}, {"period-calendar-", 1000}}, "dark"));

    written.clear();
    driver.model = nullptr;
    runStage(driver.captureTrackers("dark", folder.path()));
    EXPECT_EQ(written, std::vector<Written>{});
    EXPECT_EQ(total, 11000);
}

TEST_F(SnapshotDriverStageTest, OnboardingShowsEachStepOfOneSheetAndClosesIt) {
    std::vector<std::string> steps;
    std::shared_ptr<OnboardingModel> shown;
    onWrite = [this, &steps, &shown](const std::string&) {
        const std::shared_ptr<OnboardingModel>& onboarding = model->onboarding();
        ASSERT_TRUE(onboarding);
        if (!shown) shown = onboarding;
        EXPECT_EQ(onboarding, shown);
        steps.push_back(std::string(onboarding->progress().step.title()));
    };
    runStage(driver.captureOnboarding("light", folder.path()));
    EXPECT_EQ(written, named({{"onboarding-1-what-morrowlake-collects-", 3000}, {"onboarding-2-window-titles-", 1000},
                              {"onboarding-3-folders-", 1000}, {"onboarding-4-local-agents-", 1000}},
                             "light"));
    EXPECT_EQ(waited, 1000);
    EXPECT_EQ(steps, (std::vector<std::string>{"What Morrowlake collects", "Window titles", "Folders", "Local agents"}));
    EXPECT_FALSE(model->onboarding());
    // The Accessibility poll of the second step was stopped when the stage moved on.
    EXPECT_EQ(shown->accessibilityPoll(), nullptr);

    written.clear();
    driver.model = nullptr;
    runStage(driver.captureOnboarding("dark", folder.path()));
    EXPECT_EQ(written, std::vector<Written>{});
}

TEST_F(SnapshotDriverStageTest, SettingsWriteEveryPaneInPickerOrderAndEndOnActivity) {
    int opened = 0, activated = 0;
    MainWindowOpener::settingsOpener = [this, &opened] {
        ++opened;
        model->navigator.section = MainWindowSection::settings;
    };
    MainWindowOpener::activateApplication = [&activated] { ++activated; };
    driver.forcedSection = MainWindowSection::activity;
    std::vector<std::optional<MainWindowSection>> sections;
    QObject listening;
    QObject::connect(&driver, &SnapshotDriver::changed, &listening, [this, &sections](SnapshotDriver::Field field) {
        if (field == SnapshotDriver::Field::forcedSection) sections.push_back(driver.forcedSection.get());
    });
    std::vector<std::string> panes;
    onWrite = [this, &panes](const std::string&) {
        panes.push_back(driver.forcedSettingsPane.get() ? std::string(rawValue(*driver.forcedSettingsPane.get())) : "none");
    };
    runStage(driver.captureSettings("dark", folder.path()));
    EXPECT_EQ(written, named({{"settings-general-", 3000}, {"settings-capture-", 1000}, {"settings-retention-", 1000},
                              {"settings-updates-", 1000}, {"settings-access-", 1000}, {"settings-privacy-", 1000},
                              {"settings-about-", 1000}},
                             "dark"));
    EXPECT_EQ(waited, 1000);
    EXPECT_EQ(panes, (std::vector<std::string>{"general", "capture", "retention", "updates", "access", "privacy", "about"}));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(driver.forcedSettingsPane.get(), std::nullopt);
    EXPECT_EQ(model->navigator.section.get(), MainWindowSection::activity);
    // Held already, so cleared first: the window follows the section.
    EXPECT_EQ(sections, (std::vector<std::optional<MainWindowSection>>{std::nullopt, MainWindowSection::activity}));

    // Without the hook and the model the panes are still written.
    MainWindowOpener::resetForTesting();
    driver.model = nullptr;
    written.clear();
    runStage(driver.captureSettings("light", folder.path()));
    EXPECT_EQ(written.size(), 7u);
    EXPECT_EQ(opened, 1);
}

TEST_F(SnapshotDriverStageTest, DiagnosticsTakeFiveSecondsWithAReportAtOnceAndWriteItsText) {
    const std::string text = "Morrowlake diagnostic report\n\nPaths\n  data: /tmp/x\n";
    // The sheet makes the report as soon as it shows.
    onSleep = [this, &text] {
        const std::shared_ptr<DiagnosticReportModel>& session = model->diagnosticReport();
        if (session && !session->report.get()) session->report = DiagnosticReport{clock->now(), {}, text};
    };
    std::vector<std::string> seen;
    onWrite = [this, &seen](const std::string& name) {
        seen.push_back(name + (model->diagnosticReport() ? " sheet" : "") +
                       (driver.forcedSettingsPane.get() == SettingsPane::general ? " general" : ""));
    };
    runStage(driver.captureDiagnostics("light", folder.path()));
    EXPECT_EQ(written, named({{"diagnostics-general-", 2000}, {"diagnostics-making-", 1000}, {"diagnostics-report-", 1000}},
                             "light"));
    EXPECT_EQ(total, 5000);
    EXPECT_EQ(seen, (std::vector<std::string>{"diagnostics-general-light general", "diagnostics-making-light sheet general",
                                              "diagnostics-report-light sheet general"}));
    EXPECT_EQ(testing::readFile(folder / "diagnostics-report-light.txt"), text);
    EXPECT_EQ(testing::fileMode(folder / "diagnostics-report-light.txt"), 0600u);
    EXPECT_FALSE(model->diagnosticReport());
    EXPECT_EQ(driver.forcedSettingsPane.get(), std::nullopt);
    EXPECT_EQ(driver.forcedSection.get(), MainWindowSection::activity);
    EXPECT_EQ(model->navigator.section.get(), MainWindowSection::activity);
}

TEST_F(SnapshotDriverStageTest, TheMakingImageShowsTheSheetWhileItsReportIsStillBeingMade) {
    std::shared_ptr<DiagnosticReportModel> session;
    bool makingWritten = false;
    onWrite = [&](const std::string& name) {
        if (name != "diagnostics-making-light") return;
        makingWritten = true;
        session = model->diagnosticReport();
        ASSERT_TRUE(session);
        ASSERT_TRUE(session->loading) << "the report is under way while the image is written";
        EXPECT_FALSE(session->loading->isSet());
        EXPECT_FALSE(session->report.get());
    };
    // The report's polls give the main loop and the pool their turn.
    onSleep = [&] {
        if (makingWritten && session && session->loading)
            testing::runUntil([&] { return session->loading->isSet(); });
    };
    runStage(driver.captureDiagnostics("light", folder.path()));
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->report.get());
    EXPECT_FALSE(session->report.get()->text.empty());
    EXPECT_EQ(testing::readFile(folder / "diagnostics-report-light.txt"), session->report.get()->text);
    EXPECT_FALSE(model->diagnosticReport());
}

TEST_F(SnapshotDriverStageTest, AReportThatNeverComesIsPolledSixtySecondsAndWritesNoText) {
    // A session whose report is under way and never ends.
    auto stuck = std::make_shared<DiagnosticReportModel>();
    stuck->loading = std::make_shared<MainEvent>();
    model->setDiagnosticReport(stuck);
    std::vector<milliseconds> waits;
    onSleep = [this, &waits] { waits.push_back(milliseconds(waited)); };
    runStage(driver.captureDiagnostics("dark", folder.path()));
    EXPECT_EQ(written, named({{"diagnostics-general-", 2000}, {"diagnostics-making-", 1000}, {"diagnostics-report-", 61000}},
                             "dark"));
    EXPECT_EQ(total, 65000);
    EXPECT_FALSE(std::filesystem::exists(folder / "diagnostics-report-dark.txt"));
    EXPECT_FALSE(model->diagnosticReport());

    written.clear();
    driver.model = nullptr;
    runStage(driver.captureDiagnostics("dark", folder.path()));
    runStage(driver.captureExport("dark", folder.path()));
    EXPECT_EQ(written, std::vector<Written>{});
}

TEST_F(SnapshotDriverStageTest, ATextThatCannotBeWrittenIsLoggedAndTheStageGoesOn) {
    testing::ScopedLogRecording log;
    onSleep = [this] {
        const std::shared_ptr<DiagnosticReportModel>& session = model->diagnosticReport();
        if (session && !session->report.get()) session->report = DiagnosticReport{clock->now(), {}, "text"};
    };
    runStage(driver.captureDiagnostics("light", folder / "missing"));
    EXPECT_EQ(written.size(), 3u);
    EXPECT_EQ(log.sink->messages(LogLevel::error),
              std::vector<std::string>{"Could not write the report text diagnostics-report-light.txt: No such file or directory"});
    EXPECT_FALSE(model->diagnosticReport());
}

TEST_F(SnapshotDriverStageTest, ExportShowsTheOpenSessionOrANewOneAndClosesIt) {
    std::vector<std::shared_ptr<ExportModel>> shown;
    onWrite = [this, &shown](const std::string&) { shown.push_back(model->exportSheet()); };
    runStage(driver.captureExport("light", folder.path()));
    EXPECT_EQ(written, named({{"export-sheet-", 2000}}, "light"));
    EXPECT_EQ(waited, 1000);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0]);
    EXPECT_FALSE(model->exportSheet());

    model->presentExport();
    const std::shared_ptr<ExportModel> open = model->exportSheet();
    runStage(driver.captureExport("dark", folder.path()));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], open);
    EXPECT_FALSE(model->exportSheet());
}

}  // namespace
}  // namespace morrowlake
