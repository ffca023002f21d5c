#include "App/UI/Controls/AccessQuickSwitch.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "Access/MCPTools.hpp"
#include "App/Access/AccessBox.hpp"
#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/Settings/Access/AccessPaneModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/UI/Controls/ToggleSwitch.hpp"
#include "App/UI/Kit/Pasteboard.hpp"
#include "App/UI/MainWindow/SidebarFooter.hpp"
#include "Core/Presentation/AccessConfirmation.hpp"
#include "Core/Presentation/AccessSnippets.hpp"
#include "Core/Database/Database.hpp"
#include "Support/AccessPaneOwner.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using Outcome = OwnerConfirmation::Outcome;

// A data folder that is not the default one: the prompt names it for the tool.
constexpr const char* quickSwitchDataFolder = "/home/ada/Morrowlake data";

MainTask<bool> refuseQuickSwitchSave(std::function<void(Settings&)>) { co_return false; }
MainTask<void> ignoreQuickSwitchWiFi(bool, std::function<void()>) { co_return; }

class AccessQuickSwitchTest : public testing::WidgetApplicationFirst, public ::testing::Test {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        window.resize(260, 120);
        window.show();
    }
    void TearDown() override {
        if (owner.gate) owner.gate->set();
        testing::drainMainLoop();
        window.close();
        testing::processWidgetEvents();
    }

    std::unique_ptr<AccessQuickSwitch> make(std::optional<std::string> helper = "/opt/it's here/morrowlake-cli") {
        auto made = std::make_unique<AccessQuickSwitch>(model, [this] { ++settingsOpened; }, helper, &window);
        made->resize(240, 100);
        made->show();
        testing::processWidgetEvents();
        return made;
    }
    void flip(AccessQuickSwitch& view) {
        QTest::mouseClick(view.findChild<ToggleSwitch*>("sidebar-access-enabled"), Qt::LeftButton);
    }
    void settle(AccessQuickSwitch& view) {
        testing::turnUntil([&] { return !view.isWriting(); });
        testing::processWidgetEvents();
    }
    static bool shows(AccessQuickSwitch& view, const char* name) {
        QWidget* child = view.findChild<QWidget*>(name);
        return child && child->isVisibleTo(&view);
    }
    void setAccess(std::function<void(ExternalAccessSettings&)> change) {
        ASSERT_TRUE(testing::runToEnd(owner.set(std::move(change))));
    }

    std::shared_ptr<ServiceThreads> threads = std::make_shared<ServiceThreads>(2, 1);
    StoredSettings settings{StoredSettings::Saves{refuseQuickSwitchSave, ignoreQuickSwitchWiFi}};
    std::shared_ptr<AccessBox> box = std::make_shared<AccessBox>(
        std::make_shared<testing::MemoryAccessTokens>(), threads->blocking(),
        [](const AccessServerParts&) { return std::shared_ptr<AccessServer>(); });
    testing::AccessPaneOwner owner{settings, *box, {Database::openInMemory(), SystemClock::shared()}};
    AccessPaneModel model{settings, *box, owner.services(quickSwitchDataFolder)};
    int settingsOpened = 0;
    QWidget window;
};

TEST_F(AccessQuickSwitchTest, OnWithEveryScopeOffShowsTheButtonAndTheCaption) {
    setAccess([](ExternalAccessSettings& access) {
        access.places = access.digests = access.stats = access.rawEvents = false;
    });
    auto view = make();
    EXPECT_FALSE(shows(*view, "sidebar-access-prompt"));
    EXPECT_FALSE(shows(*view, "sidebar-access-caption"));
    flip(*view);
    settle(*view);
    EXPECT_EQ(owner.reasons.size(), 1u);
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
    owner.outcome = Outcome::declined;
    flip(*view);
    settle(*view);
    EXPECT_EQ(owner.reasons.size(), 1u);
    EXPECT_FALSE(view->enabled());
    EXPECT_FALSE(view->findChild<ToggleSwitch*>("sidebar-access-enabled")->isOn());
    EXPECT_FALSE(shows(*view, "sidebar-access-caption"));

    owner.outcome = Outcome::confirmed;
    flip(*view);
    settle(*view);
    ASSERT_TRUE(view->enabled());
    EXPECT_TRUE(shows(*view, "sidebar-access-caption"));
    EXPECT_EQ(view->findChild<QLabel*>("sidebar-access-caption")->text(),
              QString("Connected tools may send it off your computer"));
    owner.reasons.clear();
    flip(*view);
    settle(*view);
    EXPECT_TRUE(owner.reasons.empty());
    EXPECT_FALSE(view->enabled());
    EXPECT_FALSE(shows(*view, "sidebar-access-prompt"));
    EXPECT_FALSE(shows(*view, "sidebar-access-caption"));
}

TEST_F(AccessQuickSwitchTest, AFailedFlipIsSaidUnderTheSwitchNotLaterInSettings) {
    auto view = make();
    owner.outcome = Outcome::unavailable;
    flip(*view);
    settle(*view);
    EXPECT_FALSE(view->enabled());
    ASSERT_TRUE(shows(*view, "sidebar-access-failure"));
    EXPECT_EQ(view->findChild<QLabel*>("sidebar-access-failure")->text().toStdString(), AccessConfirmation::unavailable);

    // The next flip that goes through clears it.
    owner.outcome = Outcome::confirmed;
    flip(*view);
    settle(*view);
    EXPECT_TRUE(view->enabled());
    EXPECT_FALSE(shows(*view, "sidebar-access-failure"));
}

TEST_F(AccessQuickSwitchTest, TheScopesCaptionIsNeverCutInTheSidebarFooter) {
    setAccess([](ExternalAccessSettings& access) {
        access.enabled = true;
        access.places = access.digests = access.stats = access.rawEvents = false;
    });
    // Where a person meets it: the sidebar's footer, at the sidebar's widths.
    CaptureStatusModel capture{CaptureStatusModel::Operations{}};
    Navigator navigator(MainWindowSection::activity);
    SidebarFooter footer(capture, settings, navigator, new AccessQuickSwitch(model, [] {}));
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
    owner.gate = &waiting;
    flip(*view);  // on: waits for the owner
    testing::turnUntil([&] { return !owner.reasons.empty(); });
    auto* toggle = view->findChild<ToggleSwitch*>("sidebar-access-enabled");
    EXPECT_FALSE(toggle->isEnabled()) << "no second flip while the first one's write runs";
    flip(*view);
    waiting.set();
    settle(*view);
    EXPECT_TRUE(view->enabled());
    owner.gate = nullptr;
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
                                          quickSwitchDataFolder));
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
