#include "App/UI/Activity/AttentionOverviewView.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>

#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/UI/Glance/GlanceRow.hpp"
#include "App/UI/Glance/GlanceSection.hpp"
#include "App/UI/Kit/FirstFitLayout.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

MainTask<void> resumingCapture(CaptureStatusModel* capture, int* resumes) {
    ++*resumes;
    CaptureStatusModel::Status status = capture->value();
    status.paused = false;
    capture->setValue(status);
    co_return;
}

// The block over a capture status the test sets; Resume ends the pause as the application does.
class AttentionOverviewViewTest : public testing::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        MainWindowOpener::resetForTesting();
    }
    void TearDown() override {
        testing::drainMainLoop();
        page.reset();
        testing::processWidgetEvents();
        MainWindowOpener::resetForTesting();
        WidgetTest::TearDown();
    }
    CaptureStatusModel::Operations operations() {
        CaptureStatusModel::Operations made;
        made.resume = [this] { return resumingCapture(&capture, &resumes); };
        return made;
    }
    void setPaused(bool paused) {
        CaptureStatusModel::Status status = capture.value();
        status.running = true;
        status.paused = paused;
        capture.setValue(status);
    }

    AttentionOverviewView& show(AttentionSummary summary, bool includesToday, int width = 640) {
        page = std::make_unique<QWidget>();
        auto* stack = new QVBoxLayout(page.get());
        stack->setContentsMargins(0, 0, 0, 0);
        auto* view = new AttentionOverviewView(capture, navigator, std::move(summary), includesToday, "Last 7 days");
        stack->addWidget(view);
        stack->addStretch(1);
        page->resize(width, 800);
        page->show();
        testing::processWidgetEvents();
        return *view;
    }
    void setWindowStatus(const CollectorStatus& status) {
        CaptureStatusModel::Status changed = capture.value();
        changed.collectors[CollectorKind::window] = status;
        capture.setValue(changed);
        testing::processWidgetEvents();
    }
    static QWidget* named(const QWidget& view, const char* name) { return view.findChild<QWidget*>(name); }
    static void look(QWidget& view, const char* name) {
        if (const char* folder = std::getenv("MORROWLAKE_LOOK")) {
            testing::renderWidget(view).save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
    }

    static AttentionSummary recorded() {
        AttentionSummary summary;
        summary.apps = {{"Terminal", 2400, 0.615}, {"<b>Editor</b> & co", 1500, 0.385}};
        summary.sites = {{"github.com", 900, 0.23}};
        summary.recordedSeconds = 3900;
        summary.hiddenSeconds = 120;
        return summary;
    }

    int resumes = 0;
    CaptureStatusModel capture{operations()};
    Navigator navigator{MainWindowSection::activity};
    std::unique_ptr<QWidget> page;
};

TEST_F(AttentionOverviewViewTest, ResumeRunsTheModelsResumeAndTheBlockFollowsThePause) {
    setPaused(true);
    AttentionOverviewView& view = show({}, true);
    ASSERT_TRUE(view.noticeButton());
    EXPECT_EQ(view.noticeButton()->text(), "Resume");
    EXPECT_EQ(view.noticeButton()->accessibleName(), "Resume activity capture");
    EXPECT_FALSE(named(view, "attention-empty"));
    EXPECT_FALSE(named(view, "attention-recorded"));
    look(view, "attention-paused");

    QTest::mouseClick(view.noticeButton(), Qt::LeftButton);
    testing::turnUntil([&] { return !capture.value().paused; });
    testing::processWidgetEvents();
    EXPECT_EQ(resumes, 1);
    // The pause's end redraws the block: no notice, the empty row instead.
    EXPECT_FALSE(named(view, "attention-capture-notice"));
    EXPECT_FALSE(view.noticeButton());
    ASSERT_TRUE(named(view, "attention-empty"));
    ASSERT_TRUE(view.captureSettingsButton());
}

TEST_F(AttentionOverviewViewTest, AMissingPermissionShowsItsNoticeWithoutAButtonAndAnErrorTheEmptyRowWithCaptureSettings) {
    setWindowStatus(CollectorStatus::makeMissingPermission("Accessibility"));
    AttentionOverviewView& view = show({}, true);
    ASSERT_TRUE(named(view, "attention-capture-notice"));
    EXPECT_FALSE(view.noticeButton());
    EXPECT_FALSE(named(view, "attention-empty"));
    look(view, "attention-permission");

    setWindowStatus(CollectorStatus::makeError("disk"));
    EXPECT_FALSE(named(view, "attention-capture-notice"));
    QWidget* empty = named(view, "attention-empty");
    ASSERT_TRUE(empty);
    std::vector<std::string> texts;
    for (QLabel* label : empty->findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "App & website capture is error: disk. Check Capture settings to see what is available."}));
    ASSERT_TRUE(view.captureSettingsButton());
    EXPECT_EQ(view.captureSettingsButton()->text(), "Capture settings");
    // The window's opener takes the page away, as the main window does when it shows the settings.
    MainWindowOpener::settingsOpener = [this] { page.reset(); };
    QTest::mouseClick(view.captureSettingsButton(), Qt::LeftButton);
    testing::processWidgetEvents();
    EXPECT_EQ(navigator.settingsPane.get(), SettingsPane::capture);
    EXPECT_FALSE(page);
    MainWindowOpener::settingsOpener = nullptr;
}

TEST_F(AttentionOverviewViewTest, APastPeriodShowsTheRetainedMessageWithoutAButtonEvenWhilePaused) {
    setPaused(true);
    AttentionOverviewView& view = show({}, false);
    EXPECT_FALSE(named(view, "attention-capture-notice"));
    ASSERT_TRUE(named(view, "attention-empty"));
    EXPECT_FALSE(view.captureSettingsButton());
}

TEST_F(AttentionOverviewViewTest, RankingsShowOutsideNamesAsPlainTextAndStackWhenNarrow) {
    setWindowStatus(CollectorStatus::makeRunning());
    AttentionOverviewView& view = show(recorded(), true, 640);
    QLabel* recordedLabel = view.findChild<QLabel*>("attention-recorded");
    ASSERT_TRUE(recordedLabel);
    EXPECT_EQ(recordedLabel->text(), "1 h 5 m recorded");
    EXPECT_EQ(HoverDetailsTarget::of(recordedLabel)->text(),
              "Last 7 days\nRecorded attention: 1 h 5 m 0 s\nWebsite time is included in app time.");
    std::vector<QString> sections;
    for (GlanceSection* section : view.findChildren<GlanceSection*>()) sections.push_back(section->title());
    EXPECT_EQ(sections, (std::vector<QString>{"Top apps", "Websites"}));
    std::vector<QString> names;
    for (GlanceRow* row : view.findChildren<GlanceRow*>()) names.push_back(row->name());
    EXPECT_EQ(names, (std::vector<QString>{"Terminal", "<b>Editor</b> & co", "github.com"}));
    for (QLabel* label : view.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    ASSERT_TRUE(view.rankingsLayout());
    EXPECT_TRUE(view.rankingsLayout()->isSideBySide());
    look(view, "attention-rankings");
    Appearance::set(Appearance::Choice::dark);
    testing::processWidgetEvents();
    look(view, "attention-rankings-dark");
    Appearance::set(Appearance::Choice::light);

    // 220 + 24 + 220 points do not fit inside 16-point insets of a 490-point block.
    page->resize(490, 800);
    testing::processWidgetEvents();
    EXPECT_FALSE(view.rankingsLayout()->isSideBySide());
    QList<GlanceSection*> stacked = view.findChildren<GlanceSection*>();
    ASSERT_EQ(stacked.size(), 2u);
    EXPECT_LT(stacked[0]->geometry().bottom(), stacked[1]->geometry().top());
    look(view, "attention-rankings-narrow");
}

}  // namespace
}  // namespace morrowlake
