#include "App/UI/MorrowlakeApp.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "App/Shell/MainWindowOpener.hpp"
#include "App/Shell/WindowPresentation.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class MenuBarLabelTest : public testing::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        MainWindowOpener::resetForTesting();
        WindowPresentation::shared().resetForTesting();
    }
    void TearDown() override {
        MainWindowOpener::resetForTesting();
        WindowPresentation::shared().resetForTesting();
        WidgetTest::TearDown();
    }

    QAction* command(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    testing::TemporaryDirectory folder;
    AppModel model{AppPaths(folder.path()), std::make_shared<FixedClock>(Instant{}), false, std::make_shared<AccessBox>()};
};

TEST_F(MenuBarLabelTest, TheSettingsCommandRoutesThroughTheNavigatorAndOpensTheWindow) {
    QMenu menu;
    MorrowlakeCommands commands(model);
    commands.addTo(&menu);
    int opened = 0;
    MenuBarLabel label(model, [&opened] { ++opened; }, &menu);
    label.task();

    std::vector<Navigator::Field> changes;
    QObject::connect(&model.navigator, &Navigator::changed, [&changes](Navigator::Field field) { changes.push_back(field); });
    QAction* settings = command(menu, QString::fromUtf8("Settings…"));
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(model.navigator.hasExplicitRoute.get());
    EXPECT_EQ(model.navigator.section.get(), MainWindowSection::settings);
    EXPECT_EQ(changes, (std::vector<Navigator::Field>{Navigator::Field::hasExplicitRoute, Navigator::Field::section}));

    // Again from Activity: only the section moves, and the window comes forward once more.
    model.navigator.section = MainWindowSection::activity;
    changes.clear();
    settings->trigger();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(changes, (std::vector<Navigator::Field>{Navigator::Field::section}));
}

TEST_F(MenuBarLabelTest, ASettingsRequestBeforeTheWindowCanOpenIsServedOnceItCan) {
    QMenu menu;
    int opened = 0;
    MenuBarLabel label(model, [&opened] { ++opened; }, &menu);
    label.task();
    // The opener is the label's; take it away as if the window scene were not ready yet.
    auto settingsOpener = MainWindowOpener::settingsOpener;
    MainWindowOpener::opener = nullptr;
    settingsOpener();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(model.navigator.section.get(), MainWindowSection::settings);
    EXPECT_TRUE(MainWindowOpener::pending);
    MainWindowOpener::install([&opened] { ++opened; });
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace morrowlake
