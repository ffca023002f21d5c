#include "App/UI/Kit/Appearance.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>

#include <memory>
#include <optional>

#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

struct FixedColorScheme final : SystemColorScheme {
    std::optional<ColorScheme> answer;
    int asked = 0;
    std::optional<ColorScheme> preferred() override {
        ++asked;
        return answer;
    }
};

class AppearanceTest : public testing::WidgetTest {
protected:
    void TearDown() override {
        Appearance::setSystemColorScheme(nullptr);
        testing::WidgetTest::TearDown();
    }
};

TEST_F(AppearanceTest, SwitchingAtRunTimeChangesTheFusionPaletteAndTellsOnceForEachChange) {
    QSignalSpy changed(&Appearance::shared(), &Appearance::changed);
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xEC, 0xEC, 0xEC));

    Appearance::set(Appearance::Choice::dark);
    EXPECT_TRUE(Appearance::isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x32, 0x32, 0x32));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), Appearance::label(Appearance::Label::primary));
    Appearance::set(Appearance::Choice::dark);
    Appearance::set(Appearance::Choice::light);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).value<ColorScheme>(), ColorScheme::dark);

    // A widget already shown takes the new palette on the next turn of the loop.
    QWidget widget;
    widget.show();
    Appearance::set(Appearance::Choice::dark);
    testing::processWidgetEvents();
    EXPECT_EQ(widget.palette().color(QPalette::Window), QColor(0x32, 0x32, 0x32));
}

TEST_F(AppearanceTest, NoneFollowsTheDesktopAndFallsBackToLight) {
    auto desktop = std::make_shared<FixedColorScheme>();
    Appearance::setSystemColorScheme(desktop);
    desktop->answer = ColorScheme::dark;
    Appearance::set(Appearance::Choice::none);
    EXPECT_EQ(Appearance::choice(), Appearance::Choice::none);
    EXPECT_EQ(Appearance::scheme(), ColorScheme::dark);
    desktop->answer = std::nullopt;
    Appearance::set(Appearance::Choice::none);
    EXPECT_EQ(Appearance::scheme(), ColorScheme::light);
    // An explicit choice does not ask.
    Appearance::set(Appearance::Choice::dark);
    EXPECT_EQ(desktop->asked, 2);
}

TEST_F(AppearanceTest, LabelColoursAreAlphasOfTheTextColourInBothSchemes) {
    struct Case {
        Appearance::Label level;
        float alpha;
    };
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (Case c : {Case{Appearance::Label::primary, 0.85f}, Case{Appearance::Label::secondary, 0.5f},
                       Case{Appearance::Label::tertiary, 0.26f}, Case{Appearance::Label::quaternary, 0.1f}}) {
            QColor colour = Appearance::label(c.level, scheme);
            EXPECT_NEAR(colour.alphaF(), c.alpha, 0.003f);
            EXPECT_EQ(colour.rgb(), Appearance::text(scheme).rgb());
        }
    }
    EXPECT_EQ(Appearance::text(ColorScheme::light), QColor(0, 0, 0));
    EXPECT_EQ(Appearance::text(ColorScheme::dark), QColor(255, 255, 255));
    EXPECT_NE(Appearance::systemRed(ColorScheme::light), Appearance::systemRed(ColorScheme::dark));
    EXPECT_NE(Appearance::systemOrange(ColorScheme::light), Appearance::systemOrange(ColorScheme::dark));
    // Disabled text is the tertiary label.
    QPalette dark = Appearance::palette(ColorScheme::dark, Appearance::accent());
    EXPECT_EQ(dark.color(QPalette::Disabled, QPalette::Text), Appearance::label(Appearance::Label::tertiary, ColorScheme::dark));
    EXPECT_EQ(dark.color(QPalette::Highlight), Appearance::accent());
}

}  // namespace
}  // namespace morrowlake
