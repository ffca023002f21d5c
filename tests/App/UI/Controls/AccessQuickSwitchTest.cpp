#include "App/UI/Controls/AccessQuickSwitch.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "Access/MCPTools.hpp"
#include "App/Model/AppModel.hpp"
#include "App/UI/Controls/ToggleSwitch.hpp"
#include "App/UI/MainWindow/SidebarFooter.hpp"
#include "App/UI/Kit/Pasteboard.hpp"
#include "Core/Presentation/AccessConfirmation.hpp"
#include "Core/Presentation/AccessSnippets.hpp"
#include "App/Features/Settings/Access/AccessPaneModel.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"
// After the widget application: the model fixture then reuses it.
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

using Outcome = OwnerConfirmation::Outcome;

class AccessQuickSwitchTest : public testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        model = makeModel();
        testing::run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        model->setConfirmOwner([this](std::string reason) { return confirm(std::move(reason)); });
        window.resize(260, 120);
        window.show();
    }
    void TearDown() override {
        if (gate) gate->set();
        testing::drainMainLoop();
        window.close();
        testing::processWidgetEvents();
    }

    MainTask<Outcome> confirm(std::string reason) {
        reasons.push_back(std::move(reason));
        if (gate) co_await gate->wait();
        co_return outcome;
    }

    std::unique_ptr<AccessQuickSwitch> make(std::optional<std::string> helper = "/opt/it's here/morrowlake-cli") {
        auto made = std::make_unique<AccessQuickSwitch>(model->accessPane(), [this] { ++settingsOpened; }, helper, &window);
        made->resize(240, 100);
        made->show();
        testing::processWidgetEvents();
        return made;
    }
    void flip(AccessQuickSwitch& view) {
        QTest::mouseClick(view.findChild<ToggleSwitch*>("sidebar-access-enabled"), Qt::LeftButton);
    }
    void settle(AccessQuickSwitch& view) {
        testing::runUntil([&] { return !view.isWriting(); });
        testing::processWidgetEvents();
    }
    static bool shows(AccessQuickSwitch& view, const char* name) {
        QWidget* child = view.findChild<QWidget*>(name);
        return child && child->isVisibleTo(&view);
    }

    std::unique_ptr<AppModel> model;
    Outcome outcome = Outcome::confirmed;
    MainEvent* gate = nullptr;
    std::vector<std::string> reasons;
    int settingsOpened = 0;
    QWidget window;
};

TEST_F(AccessQuickSwitchTest, OnWithEveryScopeOffShowsTheButtonAndTheCaption) {
    testing::run(model->updateAccess([](ExternalAccessSettings& access) {
        access.places = access.digests = access.stats = access.rawEvents = false;
    }));
    auto view = make();
    EXPECT_FALSE(shows(*view, "sidebar-access-prompt"));
    EXPECT_FALSE(shows(*view, "sidebar-access-caption"));
    flip(*view);
    settle(*view);
    EXPECT_EQ(reasons.size(), 1u);
    EXPECT_TRUE(view->enabled());
    EXPECT_TRUE(view->findChild<ToggleSwitch*>("sidebar-access-enabled")->isOn());
    EXPECT_TRUE(shows(*view, "sidebar-access-prompt"));
    EXPECT_EQ(view->findChild<QToolButton*>("sidebar-access-prompt")->text(), "Copy agent prompt");
    ASSERT_TRUE(shows(*view, "sidebar-access-caption"));
    EXPECT_EQ(view->findChild<QLabel*>("sidebar-access-caption")->text(), "Every scope is off; tools see nothing");
    testing::expectMatchesGoldenImage(testing::renderWidget(*view), __FILE__, "AccessQuickSwitch-on");

    QTest::mouseClick(view->findChild<QToolButton*>("sidebar-access-settings"), Qt::LeftButton);
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(AccessQuickSwitchTest, RefusedStaysOffAndOffAsksNothingAndHidesTheSecondRow) {
    auto view = make();
    outcome = Outcome::declined;
    flip(*view);
    settle(*view);
    EXPECT_EQ(reasons.size(), 1u);
    EXPECT_FALSE(view->enabled());
    EXPECT_FALSE(view->findChild<ToggleSwitch*>("sidebar-access-enabled")->isOn());
    EXPECT_FALSE(shows(*view, "sidebar-access-caption"));

    outcome = Outcome::confirmed;
    flip(*view);
    settle(*view);
    ASSERT_TRUE(view->enabled());
    EXPECT_TRUE(shows(*view, "sidebar-access-caption"));
    EXPECT_EQ(view->findChild<QLabel*>("sidebar-access-caption")->text(),
              QString("Connected tools may send it off your computer"));
    reasons.clear();
    flip(*view);
    settle(*view);
    EXPECT_TRUE(reasons.empty());
    EXPECT_FALSE(view->enabled());
    EXPECT_FALSE(shows(*view, "sidebar-access-prompt"));
    EXPECT_FALSE(shows(*view, "sidebar-access-caption"));
}

TEST_F(AccessQuickSwitchTest, AFailedFlipIsSaidUnderTheSwitchNotLaterInSettings) {
    auto view = make();
    outcome = Outcome::unavailable;
    flip(*view);
    settle(*view);
    EXPECT_FALSE(view->enabled());
    ASSERT_TRUE(shows(*view, "sidebar-access-failure"));
    EXPECT_EQ(view->findChild<QLabel*>("sidebar-access-failure")->text().toStdString(), AccessConfirmation::unavailable);
    EXPECT_EQ(model->settingsError(), std::nullopt) << "nothing is left for the settings window to show later";

    // The next flip that goes through clears it.
    outcome = Outcome::confirmed;
    flip(*view);
    settle(*view);
    EXPECT_TRUE(view->enabled());
    EXPECT_FALSE(shows(*view, "sidebar-access-failure"));
}

TEST_F(AccessQuickSwitchTest, TheScopesCaptionIsNeverCutInTheSidebarFooter) {
    testing::run(model->updateAccess([](ExternalAccessSettings& access) {
        access.enabled = true;
        access.places = access.digests = access.stats = access.rawEvents = false;
    }));
    // Where a person meets it: the sidebar's footer, at the sidebar's widths.
    SidebarFooter footer(model->captureStatus(), model->storedSettings(), model->navigator,
                         new AccessQuickSwitch(model->accessPane(), [] {}));
    auto* view = footer.findChild<AccessQuickSwitch*>();
    ASSERT_NE(view, nullptr);
    for (int width : {260, 300, 360}) {
        SCOPED_TRACE(width);
        footer.resize(width, 600);
        footer.show();
        testing::processWidgetEvents();
        auto* caption = view->findChild<QLabel*>("sidebar-access-caption");
        ASSERT_TRUE(caption && caption->isVisibleTo(view));
        EXPECT_GE(caption->height(), caption->heightForWidth(caption->width())) << "every line shows";
        EXPECT_LE(caption->mapTo(view, QPoint(0, caption->height())).y(), view->height());
    }
}

TEST_F(AccessQuickSwitchTest, TwoQuickFlipsEndAsTheLastFlip) {
    auto view = make();
    MainEvent waiting;
    gate = &waiting;
    flip(*view);  // on: waits for the owner
    testing::runUntil([&] { return !reasons.empty(); });
    auto* toggle = view->findChild<ToggleSwitch*>("sidebar-access-enabled");
    EXPECT_FALSE(toggle->isEnabled()) << "no second flip while the first one's write runs";
    flip(*view);
    waiting.set();
    settle(*view);
    EXPECT_TRUE(view->enabled());
    gate = nullptr;
    flip(*view);  // the last flip: off
    settle(*view);
    EXPECT_FALSE(view->enabled());
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isOn());
}

TEST_F(AccessQuickSwitchTest, CopyPutsThePromptOnTheClipboardAndCopiedLastsTwoSecondsFromTheFirstClick) {
    testing::ManualDelays delays;
    auto view = make();
    flip(*view);
    settle(*view);
    auto* prompt = view->findChild<QToolButton*>("sidebar-access-prompt");
    ASSERT_TRUE(prompt);
    Pasteboard::copy("something else");
    prompt->click();
    testing::drainMainLoop();
    // The test's data folder is not the default one: the prompt names it for the tool.
    EXPECT_EQ(Pasteboard::text().toStdString(),
              AccessSnippets::agentPrompt("/opt/it's here/morrowlake-cli", MCPTools::overview().name,
                                          model->paths().container().string()));
    EXPECT_NE(Pasteboard::text().indexOf("MORROWLAKE_HOME="), -1);
    EXPECT_NE(Pasteboard::text().indexOf(QString::fromStdString(MCPTools::overview().name)), -1);
    EXPECT_EQ(prompt->text(), "Copied");
    delays.advance(std::chrono::milliseconds(1500));
    prompt->click();
    testing::drainMainLoop();
    EXPECT_EQ(prompt->text(), "Copied");
    delays.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(prompt->text(), "Copied");
    delays.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(prompt->text(), "Copy agent prompt");
    EXPECT_FALSE(view->copied());
}

TEST_F(AccessQuickSwitchTest, NoToolShowsOnlyTheCaption) {
    auto view = make(std::nullopt);
    flip(*view);
    settle(*view);
    ASSERT_TRUE(view->enabled());
    EXPECT_FALSE(shows(*view, "sidebar-access-prompt"));
    EXPECT_TRUE(shows(*view, "sidebar-access-caption"));
}

}  // namespace
}  // namespace morrowlake
