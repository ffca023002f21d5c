#include "App/Shell/WindowPresentation.hpp"

#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include "App/Shell/MainWindowOpener.hpp"
#include "Support/QtMainLoop.hpp"

using namespace std::chrono_literals;

namespace morrowlake {
namespace {

class WindowPresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        presentation.resetForTesting();
        MainWindowOpener::resetForTesting();
        presentation.showBadge = [this](const std::optional<std::string>& badge) { badges.push_back(badge); };
    }
    void TearDown() override {
        testing::drainMainLoop();
        presentation.resetForTesting();
        MainWindowOpener::resetForTesting();
    }
    void send(QObject& window, QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(&window, &event);
    }

    testing::ManualDelays delays;
    WindowPresentation& presentation = WindowPresentation::shared();
    std::vector<std::optional<std::string>> badges;
};

TEST_F(WindowPresentationTest, PolicyFollowsTheKeptIconAndTheOpenWindow) {
    struct Case {
        bool keepIcon;
        bool open;
        ActivationPolicy policy;
    };
    for (const Case& c : {Case{false, false, ActivationPolicy::accessory}, Case{false, true, ActivationPolicy::regular},
                          Case{true, false, ActivationPolicy::regular}, Case{true, true, ActivationPolicy::regular}}) {
        presentation.resetForTesting();
        presentation.alwaysShowDockIcon = c.keepIcon;
        presentation.hasOpenWindow = c.open;
        presentation.updatePolicy();
        EXPECT_EQ(presentation.activationPolicy(), c.policy) << c.keepIcon << c.open;
    }
}

TEST_F(WindowPresentationTest, BadgeShowsOnlyWhileRegularAtOnceAndHalfASecondLater) {
    presentation.dockBadge = "1";
    presentation.applyDockBadge();
    EXPECT_TRUE(badges.empty()) << "nothing shows while accessory";

    presentation.hasOpenWindow = true;
    presentation.updatePolicy();
    using Badges = std::vector<std::optional<std::string>>;
    EXPECT_EQ(badges, (Badges{std::nullopt, "1"}));
    delays.advance(499ms);
    EXPECT_EQ(badges.size(), 2u);
    delays.advance(1ms);
    EXPECT_EQ(badges, (Badges{std::nullopt, "1", std::nullopt, "1"}));

    badges.clear();
    presentation.hasOpenWindow = false;
    presentation.updatePolicy();
    EXPECT_EQ(badges, Badges{std::nullopt}) << "switching to accessory clears it";
}

TEST_F(WindowPresentationTest, ClosingTheWindowTurnsAccessoryAfterTheCloseUnlessTheIconIsKept) {
    QObject window;
    presentation.registerWindow(&window);
    presentation.registerWindow(&window);  // a second registration adds no second observation
    EXPECT_TRUE(presentation.hasOpenWindow);
    EXPECT_EQ(presentation.activationPolicy(), ActivationPolicy::regular);

    send(window, QEvent::Close);
    EXPECT_FALSE(presentation.hasOpenWindow);
    EXPECT_EQ(presentation.activationPolicy(), ActivationPolicy::regular) << "applied after the close is handled";
    testing::drainMainLoop();
    EXPECT_EQ(presentation.activationPolicy(), ActivationPolicy::accessory);

    send(window, QEvent::WindowActivate);
    EXPECT_EQ(presentation.activationPolicy(), ActivationPolicy::regular);
    presentation.alwaysShowDockIcon = true;
    send(window, QEvent::Close);
    testing::drainMainLoop();
    EXPECT_EQ(presentation.activationPolicy(), ActivationPolicy::regular);
}

TEST_F(WindowPresentationTest, APendingOpenIsServedOnceWhenTheOpenerArrives) {
    MainWindowOpener::openMainWindow();
    EXPECT_TRUE(MainWindowOpener::pending);
    EXPECT_FALSE(presentation.hasOpenWindow);
    int opened = 0;
    int activated = 0;
    MainWindowOpener::activateApplication = [&] { ++activated; };
    MainWindowOpener::install([&] { ++opened; });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(activated, 1);
    EXPECT_FALSE(MainWindowOpener::pending);
    EXPECT_EQ(presentation.activationPolicy(), ActivationPolicy::regular);
    MainWindowOpener::install([&] { ++opened; });
    EXPECT_EQ(opened, 1) << "served exactly once";
    MainWindowOpener::openMainWindow();
    EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace morrowlake
