#include "App/UI/Design/Theme.hpp"

#include <gtest/gtest.h>

#include <QPalette>
#include <QWidget>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "App/Features/Settings/StoredSettings.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "Core/Settings/Defaults.hpp"
#include "Core/Settings/Settings.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {

void PrintTo(const ThemeColor& colour, std::ostream* out) {
    *out << (colour.space == QColorSpace::DisplayP3 ? "P3" : "sRGB") << colour.components.name(QColor::HexArgb).toStdString();
}

namespace {

ThemeColor p3(int red, int green, int blue) { return ThemeColor{QColor(red, green, blue), QColorSpace::DisplayP3}; }
ThemeColor sRGB(float red, float green, float blue) { return ThemeColor{QColor::fromRgbF(red, green, blue), QColorSpace::SRgb}; }

TEST(ThemeTest, ReadsSixHexadecimalDigitsAsDisplayP3) {
    const ThemeColor expected = p3(0xC8, 0x96, 0x3E);
    for (const char* text : {"#C8963E", "#c8963e", "C8963E", "c8963E", "  #C8963E  ", "\n#C8963E\n", "\t C8963E\r\n",
                             "\xC2\xA0#C8963E\xE2\x80\xA8"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(Theme::color(text));
        EXPECT_EQ(*Theme::color(text), expected);
        EXPECT_EQ(Theme::color(text)->components.alphaF(), 1.0f);
    }
    EXPECT_EQ(*Theme::color("#000000"), p3(0, 0, 0));
    EXPECT_EQ(*Theme::color("#FFFFFF"), p3(255, 255, 255));
}

TEST(ThemeTest, AnythingButExactlySixDigitsGivesNothing) {
    for (const char* text : {"##C8963E", "#C8963", "C8963", "#C8963E00", "C8963E00", "+C8963", "#+C8963", "-C8963",
                             "0x1234", "0X1234", "C8 963", "C8\t963", "C8963G", "#C8963E#", "#", "", "   ",
                             "\xEF\xBC\xA3" "8963E"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Theme::color(text));
    }
}

TEST(ThemeTest, WritesTheSRGBDigitsClampedToSevenCharacters) {
    // sRGB colours keep their digits; each component is rounded, not cut.
    EXPECT_EQ(Theme::hex(ThemeColor{QColor(0xC8, 0x96, 0x3E), QColorSpace::SRgb}), "#C8963E");
    EXPECT_EQ(Theme::hex(sRGB(0.999f, 0.002f, 0.5f)), "#FF0180");
    EXPECT_EQ(Theme::hex(sRGB(0.996f, 0.0f, 0.0f)), "#FE0000");
    // Display P3's red lies beyond sRGB: clamped, not three digits wide.
    EXPECT_EQ(Theme::hex(p3(255, 0, 0)), "#FF0000");
    EXPECT_EQ(Theme::hex(p3(0, 255, 0)), "#00FF00");
    // An invalid colour writes the system orange.
    EXPECT_EQ(Theme::hex(ThemeColor{QColor(), QColorSpace::DisplayP3}),
              Theme::hex(ThemeColor{Appearance::systemOrange(), QColorSpace::SRgb}));

    for (int red : {0, 1, 127, 128, 200, 254, 255})
        for (int green : {0, 100, 255})
            for (int blue : {0, 62, 255}) {
                std::string text = Theme::hex(p3(red, green, blue));
                ASSERT_EQ(text.size(), 7u) << text;
                EXPECT_EQ(text[0], '#');
                for (char c : text.substr(1)) EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << text;
            }
}

TEST(ThemeTest, ReadingAndWritingBackConvertsDisplayP3ToSRGB) {
    // The stored text is read as P3 and written as sRGB, so the digits move.
    EXPECT_EQ(Theme::hex(*Theme::color("#C8963E")), "#D19324");
    EXPECT_EQ(Theme::hex(*Theme::color("#336699")), "#1B689D");
    EXPECT_EQ(Theme::hex(*Theme::color("#FFFFFF")), "#FFFFFF");
}

TEST(ThemeTest, TheDefaultIsTheBuiltInAccentAndBadSettingsFallBackToIt) {
    EXPECT_EQ(Theme::defaultTheme().accent, *Theme::color(Defaults::accentHex));
    Settings settings = Settings::defaultSettings();
    for (const char* text : {"", "orange", "#C8963", "0x123456"}) {
        SCOPED_TRACE(text);
        settings.accentHex = text;
        EXPECT_EQ(Theme::forSettings(settings), Theme::defaultTheme());
    }
    settings.accentHex = "#336699";
    EXPECT_EQ(Theme::forSettings(settings).accent, p3(0x33, 0x66, 0x99));
}

class ThemeViewTest : public testing::WidgetTest {};

TEST_F(ThemeViewTest, ThemeSetsTheEnvironmentAndTintsTheContentWhileTheRestFollowsTheAppearance) {
    QWidget window;
    auto* row = new QWidget(&window);
    QWidget elsewhere;
    EXPECT_EQ(Theme::of(row), Theme::defaultTheme());

    const Theme blue{p3(0x33, 0x66, 0x99)};
    theme(&window, blue);
    EXPECT_EQ(Theme::of(row), blue);
    EXPECT_EQ(Theme::of(&elsewhere), Theme::defaultTheme());
    const QColor tint = blue.accent.sRGB();
    EXPECT_EQ(tint.name(), "#1b689d");
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(row->palette().color(group, QPalette::Highlight), tint);

    // Dark: the window colours follow, the tint stays.
    Appearance::set(Appearance::Choice::dark);
    testing::processWidgetEvents();
    EXPECT_EQ(row->palette().color(QPalette::Window), Appearance::windowBackground(ColorScheme::dark));
    EXPECT_EQ(row->palette().color(QPalette::Highlight), tint);

    // Applied again with another theme, the new accent wins.
    const Theme green{p3(0x20, 0xA0, 0x40)};
    theme(&window, green);
    EXPECT_EQ(Theme::of(row), green);
    EXPECT_EQ(row->palette().color(QPalette::Highlight), green.accent.sRGB());
}

TEST_F(ThemeViewTest, AWindowFollowingTheSettingsIsReThemedWhenTheyChange) {
    StoredSettings model({});
    QWidget window;
    auto* row = new QWidget(&window);
    themeFollowingSettings(&window, model);
    EXPECT_EQ(Theme::of(row), Theme::defaultTheme());
    EXPECT_EQ(row->palette().color(QPalette::Highlight), Theme::defaultTheme().accent.sRGB());
    EXPECT_EQ(Appearance::accent(), Theme::defaultTheme().accent.sRGB());

    int environmentChanges = 0;
    ViewEnvironment::observe(row, [&] { ++environmentChanges; });
    Settings settings = model.value();
    settings.accentHex = "#336699";
    model.setValue(settings);
    EXPECT_EQ(Theme::of(row).accent, p3(0x33, 0x66, 0x99));
    EXPECT_EQ(row->palette().color(QPalette::Highlight).name(), "#1b689d");
    EXPECT_EQ(Appearance::accent().name(), "#1b689d");
    EXPECT_EQ(environmentChanges, 1);

    // Another setting leaves the theme alone; a text that is no colour gives the default.
    settings.wifiTrackingEnabled = !settings.wifiTrackingEnabled;
    model.setValue(settings);
    EXPECT_EQ(environmentChanges, 1);
    settings.accentHex = "not a colour";
    model.setValue(settings);
    EXPECT_EQ(Theme::of(row), Theme::defaultTheme());
}

}  // namespace
}  // namespace morrowlake
