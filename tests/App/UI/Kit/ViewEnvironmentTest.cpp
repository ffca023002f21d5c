#include "App/UI/Kit/ViewEnvironment.hpp"

#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>

#include <string>

#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

struct Accent {
    std::string hex;
};
struct TestNavigator {
    int section = 0;
};

class ViewEnvironmentTest : public testing::WidgetTest {};

TEST_F(ViewEnvironmentTest, AValueSetOnAWidgetIsFoundBelowItTheNearestWinning) {
    QWidget window;
    auto* pane = new QWidget(&window);
    auto* row = new QWidget(pane);
    auto* sheet = new QDialog(&window);
    auto* inSheet = new QWidget(sheet);

    EXPECT_EQ(ViewEnvironment::find<Accent>(row), nullptr);
    EXPECT_EQ(ViewEnvironment::value<Accent>(row, {"#default"}).hex, "#default");

    ViewEnvironment::set(&window, Accent{"#C8963E"});
    ViewEnvironment::set(&window, TestNavigator{2});
    ViewEnvironment::set(pane, Accent{"#336699"});
    EXPECT_EQ(ViewEnvironment::find<Accent>(row)->hex, "#336699");
    EXPECT_EQ(ViewEnvironment::find<TestNavigator>(row)->section, 2);
    // A sheet is a window of its own, yet its views read the window's values.
    EXPECT_EQ(ViewEnvironment::find<Accent>(inSheet)->hex, "#C8963E");
    // Setting again replaces; removing uncovers the value above.
    ViewEnvironment::set(pane, Accent{"#000000"});
    EXPECT_EQ(ViewEnvironment::find<Accent>(row)->hex, "#000000");
    ViewEnvironment::remove<Accent>(pane);
    EXPECT_EQ(ViewEnvironment::find<Accent>(row)->hex, "#C8963E");
    // Values are found only upwards.
    ViewEnvironment::set(row, TestNavigator{5});
    EXPECT_EQ(ViewEnvironment::find<TestNavigator>(pane)->section, 2);
}

TEST_F(ViewEnvironmentTest, ObserversBelowAChangeHearOfItAndOthersDoNot) {
    QWidget window;
    auto* left = new QWidget(&window);
    auto* right = new QWidget(&window);
    auto* sheet = new QDialog(&window);
    int leftHeard = 0;
    int rightHeard = 0;
    int sheetHeard = 0;
    ViewEnvironment::observe(left, [&] { ++leftHeard; });
    ViewEnvironment::observe(right, [&] { ++rightHeard; });
    ViewEnvironment::observe(sheet, [&] { ++sheetHeard; });

    ViewEnvironment::set(left, Accent{"#111111"});
    EXPECT_EQ(leftHeard, 1);
    EXPECT_EQ(rightHeard, 0);
    ViewEnvironment::set(&window, Accent{"#222222"});
    EXPECT_EQ(leftHeard, 2);
    EXPECT_EQ(rightHeard, 1);
    EXPECT_EQ(sheetHeard, 1);
    ViewEnvironment::remove<TestNavigator>(&window);
    EXPECT_EQ(rightHeard, 1) << "nothing was removed";

    // An observer goes with its view.
    delete right;
    ViewEnvironment::set(&window, Accent{"#333333"});
    EXPECT_EQ(leftHeard, 3);
}

}  // namespace
}  // namespace morrowlake
