// The Retention pane over a started model: its slider saving through the model, its purge on a
// real scheduler over the temporary database, and pictures of it in both appearances.

#include "App/UI/Settings/Retention/RetentionSettingsPane.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/Retention/RetentionModel.hpp"
#include "App/Features/Settings/Retention/RetentionRules.hpp"
#include "App/Model/AppModel.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Foundation/CountFormatting.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::run;
using testing::value;

// A manual pass that answers what the test says: a report, or a failure.
class AnsweringPass final : public MaintenancePass {
public:
    std::optional<MaintenanceReport> runIfNeeded(ShouldContinue) override { return std::nullopt; }
    MaintenanceReport runNow(ShouldContinue) override {
        ++manual;
        if (failure) throw std::runtime_error(*failure);
        return report;
    }
    std::optional<std::string> lastRunDay() override { return "2024-05-01"; }

    MaintenanceReport report;
    std::optional<std::string> failure;
    std::atomic<int> manual{0};
};

class RetentionSettingsPaneTest : private testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override { Appearance::set(Appearance::Choice::light); }
    void TearDown() override {
        pane.reset();
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        testing::processWidgetEvents();
        settle();
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
        Appearance::set(Appearance::Choice::light);
    }

    void start() {
        model = makeModel();
        MaintenanceServices services = maintenanceServices();
        services.makeWork = [this](const MaintenanceServices::Inputs& inputs) {
            maintenancePolicies.push_back(inputs.policy);
            return MaintenanceServices::Work{pass, [] {}};
        };
        model->maintenance.setServices(std::move(services));
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        model->dismissOnboarding();
        ASSERT_TRUE(model->maintenance.scheduler);
    }
    void makePane() {
        RetentionSettingsPane::Options options;
        options.timer = delays.scheduler();
        options.reveal = [this](const fs::path& file) { revealed.push_back(file); };
        pane = std::make_unique<RetentionSettingsPane>(model->retention(), std::move(options));
        pane->resize(640, 900);
        pane->show();
        settle();
    }
    void settle() {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::drainMainLoop();
        testing::processWidgetEvents();
    }
    std::optional<int64_t> storedDays() const { return model->settings().retention.rawRetentionDays; }

    std::shared_ptr<AnsweringPass> pass = std::make_shared<AnsweringPass>();
    testing::ManualDelays delays;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<RetentionSettingsPane> pane;
    std::vector<fs::path> revealed;
};

TEST_F(RetentionSettingsPaneTest, ADragSavesOnceAtReleaseAndRestartsMaintenance) {
    start();
    makePane();
    EXPECT_EQ(pane->daysLabel()->text(), "14 days");
    EXPECT_EQ(pane->retentionSlider()->value(), 14);
    const std::size_t starts = maintenancePolicies.size();

    QSlider* slider = pane->retentionSlider();
    Q_EMIT slider->sliderPressed();
    for (int days = 15; days <= 30; ++days) slider->setValue(days);
    EXPECT_EQ(pane->daysLabel()->text(), "30 days") << "the count follows the thumb";
    delays.advance(2s);
    settle();
    EXPECT_EQ(storedDays(), std::nullopt) << "nothing saved while dragging";
    Q_EMIT slider->sliderReleased();
    settle();
    EXPECT_EQ(storedDays(), 30);
    EXPECT_EQ(maintenancePolicies.size(), starts + 1) << "one restart";
    EXPECT_EQ(maintenancePolicies.back().rawRetentionDays, 30);
    EXPECT_FALSE(pane->slider().draftDays().has_value());
    EXPECT_EQ(pane->daysLabel()->text(), "30 days");
}

TEST_F(RetentionSettingsPaneTest, ASaveWaitingWhenThePaneGoesIsMadeAtItsTime) {
    start();
    makePane();
    pane->retentionSlider()->setValue(21);
    EXPECT_TRUE(pane->slider().pendingApply());
    pane.reset();
    settle();
    EXPECT_EQ(storedDays(), std::nullopt);
    delays.advance(600ms);
    settle();
    EXPECT_EQ(storedDays(), 21);
}

TEST_F(RetentionSettingsPaneTest, AStoredWindowOutsideTheRangeShowsItsOwnNumberAndIsNotSaved) {
    start();
    ASSERT_TRUE(value(model->updateSettings([](Settings& settings) { settings.retention.rawRetentionDays = 60; })));
    makePane();
    EXPECT_EQ(pane->daysLabel()->text(), "60 days");
    EXPECT_EQ(pane->retentionSlider()->value(), RetentionSlider::maximumDays);
    delays.advance(5s);
    settle();
    EXPECT_EQ(storedDays(), 60) << "nothing saved until the user moves the slider";
    EXPECT_FALSE(pane->slider().draftDays().has_value());
}

TEST_F(RetentionSettingsPaneTest, APurgeShowsTheReportsSummaryAndTheStateAfterIt) {
    start();
    pass->report.ranAt = clock->now();
    pass->report.purgedDays = {"2024-04-02", "2024-04-01"};
    pass->report.deletedEvents = 1234;
    pass->report.dbSizeBytes = 5'000'000;
    pass->report.trigger = MaintenanceReport::Trigger::manual;
    makePane();
    EXPECT_EQ(pane->lastPass()->findChildren<SettingsFootnote*>().back()->text().toStdString(),
              std::string(RetentionRules::automaticCleanupFootnote))
        << "no pass yet";
    EXPECT_EQ(pane->purgedText(), QString::fromUtf8("\u2014"));

    run(pane->purge());
    settle();
    EXPECT_EQ(pass->manual.load(), 1);
    EXPECT_EQ(model->retention().purgeMessage(), pass->report.summary());
    EXPECT_FALSE(model->retention().isPurging());
    EXPECT_TRUE(pane->purgeButton()->isEnabled());
    EXPECT_EQ(model->maintenance.status().lastMaintenance, pass->report) << "the status is read back at once";
    EXPECT_EQ(pane->purgedText(), "2024-04-01, 2024-04-02");
    EXPECT_EQ(pane->sizeText().toStdString(), CountFormatting::fileSize(5'000'000));
    EXPECT_EQ(pane->lastPass()->findChildren<SettingsFootnote*>().back()->text().toStdString(), pass->report.summary());
}

TEST_F(RetentionSettingsPaneTest, AFailedOrStoppedPurgeShowsItsSentenceAndEnds) {
    start();
    makePane();
    pass->failure = "the disk is full";
    run(pane->purge());
    EXPECT_EQ(model->retention().purgeMessage(), "the disk is full");
    EXPECT_FALSE(model->retention().isPurging());

    // Stopped under the pane, as a retention change restarting maintenance does.
    std::shared_ptr<MaintenanceScheduler> scheduler = model->maintenance.scheduler;
    run(onExecutor(model->maintenance.services().context.executor, scheduler->stop()));
    run(pane->purge());
    EXPECT_EQ(model->retention().purgeMessage(), "Cleanup is restarting. Try Purge now again in a moment.");
    EXPECT_FALSE(model->retention().isPurging());

    run(model->stopMaintenance());
    settle();
    run(pane->purge());
    EXPECT_EQ(model->retention().purgeMessage(), "Cleanup is restarting. Try Purge now again in a moment.")
        << "no scheduler: nothing happens";
    EXPECT_FALSE(model->retention().isPurging());
    makePane();
    EXPECT_FALSE(pane->purgeButton()->isEnabled()) << "a pane shown without a scheduler offers no purge";
}

TEST_F(RetentionSettingsPaneTest, TheVacuumTimeIsReadFromTheDatabaseAndTheFileCanBeRevealed) {
    start();
    CollectorStateStore(model->database()).setDate(clock->now() - 48h, CollectorStateKeys::retentionLastVacuum);
    makePane();
    ASSERT_TRUE(model->retention().lastVacuum().has_value());
    EXPECT_EQ(*model->retention().lastVacuum(), clock->now() - 48h);
    EXPECT_EQ(pane->vacuumText().toStdString(), RetentionRules::date(clock->now() - 48h, true));
    EXPECT_NE(pane->sizeText(), QString::fromUtf8("\u2014")) << "measured live";

    for (QPushButton* button : pane->database()->findChildren<QPushButton*>())
        if (button->text() == "Show in File Manager") button->click();
    EXPECT_EQ(revealed, std::vector<fs::path>{paths.container() / "morrowlake.sqlite"});
}

TEST_F(RetentionSettingsPaneTest, ThePaneDrawsWhatAModelOfItsOwnPublishesWithoutTheApplication) {
    MaintenanceBox box;
    std::vector<int> saved;
    RetentionModel retention(box, RetentionModel::Services{
                                      threads->blocking(),
                                      [&saved](int days) -> MainTask<void> {
                                          saved.push_back(days);
                                          co_return;
                                      },
                                      "/data/morrowlake.sqlite",
                                      "/data/morrowlake.sqlite",
                                  });
    Settings settings = retention.settings();
    settings.retention.rawRetentionDays = 21;
    retention.setSettings(settings);
    RetentionSettingsPane view(retention);
    view.resize(640, 900);
    view.show();
    settle();
    EXPECT_EQ(view.daysLabel()->text(), "21 days");
    EXPECT_FALSE(view.purgeButton()->isEnabled()) << "no scheduler";
    EXPECT_EQ(view.sizeText(), QString::fromUtf8("\u2014")) << "no database to measure";

    // The box's status reaches the rows as soon as it changes.
    MaintenanceReport report;
    report.ranAt = clock->now();
    report.purgedDays = {"2024-04-01"};
    report.deletedEvents = 7;
    report.dbSizeBytes = 5'000'000;
    report.trigger = MaintenanceReport::Trigger::manual;
    MaintenanceStatus status;
    status.lastMaintenance = report;
    box.setStatus(status);
    EXPECT_EQ(view.purgedText(), "2024-04-01");
    EXPECT_EQ(view.sizeText().toStdString(), CountFormatting::fileSize(5'000'000));

    // A moved slider saves through the model's service, once, at release.
    QSlider* slider = view.retentionSlider();
    Q_EMIT slider->sliderPressed();
    slider->setValue(30);
    Q_EMIT slider->sliderReleased();
    settle();
    EXPECT_EQ(saved, std::vector<int>{30});
}

TEST_F(RetentionSettingsPaneTest, ThePaneAfterAPurgeMatchesItsGoldenImagesInLightAndDark) {
    start();
    ASSERT_TRUE(value(model->updateSettings([](Settings& settings) { settings.retention.rawRetentionDays = 30; })));
    pass->report.ranAt = clock->now();
    pass->report.purgedDays = {"2024-04-01", "2024-04-02", "2024-04-03", "2024-04-04"};
    pass->report.deletedEvents = 18250;
    pass->report.dbSizeBytes = 300 * 1048576;
    pass->report.overBudget = true;
    pass->report.trigger = MaintenanceReport::Trigger::manual;
    for (auto [choice, name] : {std::pair{Appearance::Choice::light, "light"}, std::pair{Appearance::Choice::dark, "dark"}}) {
        Appearance::set(choice);
        makePane();
        run(pane->purge());
        settle();
        pane->resize(640, pane->widget()->sizeHint().height() + 40);
        settle();
        testing::replaceShownText(*pane, QString::fromStdString(folder.path().string()), "/tmp/morrowlake-test-golden");
        testing::expectMatchesGoldenImage(testing::renderWidget(*pane), __FILE__, "RetentionSettingsPane-" + std::string(name));
        pane.reset();
    }
}

}  // namespace
}  // namespace morrowlake
