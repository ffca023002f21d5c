#include "App/UI/Kit/TextStyle.hpp"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QPalette>

#include "App/UI/Kit/Appearance.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class TypographyTest : public testing::WidgetTest {};

TEST_F(TypographyTest, TheFourRolesAreTheKitsTextStylesAtTheirWeights) {
    struct Case {
        const QFont& font;
        TextStyle::Name style;
        QFont::Weight weight;
    };
    for (const Case& c : {Case{Typography::sectionTitle(), TextStyle::title2, QFont::Normal},
                          Case{Typography::rowTitle(), TextStyle::callout, QFont::Medium},
                          Case{Typography::caption(), TextStyle::caption, QFont::Normal},
                          Case{Typography::label(), TextStyle::caption2, QFont::DemiBold}}) {
        SCOPED_TRACE(c.style);
        QFontInfo info(c.font);
        EXPECT_EQ(info.family(), TextStyle::family);
        EXPECT_EQ(info.pixelSize(), TextStyle::pixelSize(c.style));
        EXPECT_EQ(c.font.weight(), c.weight);
    }
}

TEST_F(TypographyTest, LabelStyleIsTheLabelFontInTheTertiaryColourThroughLightAndDark) {
    QWidget window;
    auto* label = new QLabel("less", &window);
    labelStyle(label);
    EXPECT_EQ(label->font(), Typography::label());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Appearance::label(Appearance::Label::tertiary, ColorScheme::light));

    Appearance::set(Appearance::Choice::dark);
    testing::processWidgetEvents();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Appearance::label(Appearance::Label::tertiary, ColorScheme::dark));
    // Everything else of the palette still follows the appearance.
    EXPECT_EQ(label->palette().color(QPalette::Window), Appearance::windowBackground(ColorScheme::dark));

    // Restyled, the new level holds after the next switch too.
    foregroundStyle(label, Appearance::Label::secondary);
    Appearance::set(Appearance::Choice::light);
    testing::processWidgetEvents();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Appearance::label(Appearance::Label::secondary, ColorScheme::light));
    // A disabled label keeps the dimmed colour of the palette.
    EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::WindowText),
              Appearance::palette(ColorScheme::light, Appearance::accent()).color(QPalette::Disabled, QPalette::WindowText));
}

}  // namespace
}  // namespace morrowlake
