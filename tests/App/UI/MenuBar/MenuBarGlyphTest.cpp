#include "App/UI/MenuBar/MenuBarGlyph.hpp"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSystemTrayIcon>

#include <cmath>
#include <string>
#include <vector>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/MenuBar/MenuBarUpdateGlyph.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

constexpr qreal scale = 2;

// The picture as the tray takes it: 16 points at 2×.
QImage picture(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16), scale).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage drawn(const char* asset, const QColor& colour) {
    return MenuBarGlyph::tinted(asset, QSize(32, 32), colour);
}

// A pixel at a point of the 16-point canvas.
QColor pixelAt(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

bool insideDot(int px, int py, double margin) {
    const auto [cx, cy] = MenuBarGlyphState::updateDotCentre;
    const double x = (px + 0.5) / scale - cx, y = (py + 0.5) / scale - cy;
    return std::hypot(x, y) < MenuBarGlyphState::updateDotRadius + margin;
}

// Pixels outside the dot (and its antialiased edge) where the two images differ.
int differencesAwayFromTheDot(const QImage& image, const QImage& other) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!insideDot(x, y, 0.5) && image.pixel(x, y) != other.pixel(x, y)) ++count;
    return count;
}

// Pixels with any ink inside the dot's circle, widened by `margin` points, or outside it.
int ink(const QImage& image, bool insideTheDot, double margin = 0.5) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (insideDot(x, y, margin) == insideTheDot && qAlpha(image.pixel(x, y)) > 0) ++count;
    return count;
}

// The same colour, up to antialiasing's step.
void expectColour(const QColor& actual, const QColor& expected) {
    EXPECT_NEAR(actual.red(), expected.red(), 3) << actual.name(QColor::HexArgb).toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), 3) << actual.name(QColor::HexArgb).toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), 3) << actual.name(QColor::HexArgb).toStdString();
    EXPECT_NEAR(actual.alpha(), expected.alpha(), 3) << actual.name(QColor::HexArgb).toStdString();
}

class MenuBarGlyphTest : public testing::WidgetTest {};

TEST_F(MenuBarGlyphTest, EachStateShowsItsPictureAndSaysItInWords) {
    struct Case {
        MenuBarGlyphState state;
        const char* asset;
        bool drawsDot;
        const char* label;
    };
    const std::vector<Case> cases = {
        {{false, false}, "MenuBarIcon", false, "Morrowlake"},
        {{true, false}, "MenuBarIconPaused", false, "Morrowlake, capture paused"},
        {{false, true}, "MenuBarIconUpdate", true, "Morrowlake, update available"},
        {{true, true}, "MenuBarIconPausedUpdate", true, "Morrowlake, capture paused, update available"},
    };
    const QColor primary = Appearance::label(Appearance::Label::primary);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.asset);
        const MenuBarGlyph glyph{row.state};
        EXPECT_EQ(glyph.accessibilityLabel().toStdString(), row.label);
        const QImage image = picture(glyph.image());
        ASSERT_EQ(image.size(), QSize(32, 32));
        // Without an update: the picture as a template, its ink in the label colour.
        if (!row.drawsDot) {
            EXPECT_EQ(image, drawn(row.asset, primary));
            continue;
        }
        // With one: the update glyph of that picture, served from the cache.
        EXPECT_EQ(glyph.image().cacheKey(), MenuBarUpdateGlyph::image(row.asset).cacheKey());
        expectColour(pixelAt(image, 14.1, 2.4), Appearance::systemRed());
        // Away from the dot the picture is the template's.
        EXPECT_EQ(differencesAwayFromTheDot(image, drawn(row.asset, primary)), 0);
    }

    // The tray gets the picture and, as its tool tip, the words.
    QSystemTrayIcon tray;
    MenuBarGlyph{{true, true}}.show(tray);
    EXPECT_EQ(tray.toolTip().toStdString(), "Morrowlake, capture paused, update available");
    EXPECT_EQ(tray.icon().cacheKey(), MenuBarUpdateGlyph::image("MenuBarIconPausedUpdate").cacheKey());
}

TEST_F(MenuBarGlyphTest, AnUpdateImageIsMadeOncePerAssetAndKept) {
    const QIcon first = MenuBarUpdateGlyph::image("MenuBarIconUpdate");
    const QIcon again = MenuBarUpdateGlyph::image("MenuBarIconUpdate");
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
    EXPECT_NE(MenuBarUpdateGlyph::image("MenuBarIconPausedUpdate").cacheKey(), first.cacheKey());
    ASSERT_TRUE(MenuBarUpdateGlyph::cache().contains("MenuBarIconUpdate"));
    EXPECT_EQ(MenuBarUpdateGlyph::cache().at("MenuBarIconUpdate").cacheKey(), first.cacheKey());
}

TEST_F(MenuBarGlyphTest, TheDotStaysRedWhileTheBaseFollowsTheLabelColour) {
    const QIcon icon = MenuBarUpdateGlyph::image("MenuBarIconUpdate");
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        Appearance::set(scheme == ColorScheme::dark ? Appearance::Choice::dark : Appearance::Choice::light);
        // The same cached image, drawn again in the new appearance.
        const QImage image = picture(icon);
        expectColour(pixelAt(image, 14.1, 2.4), Appearance::systemRed(scheme));
        // The centre of the disc and the ring's left side carry the label colour.
        expectColour(pixelAt(image, 8, 8), Appearance::label(Appearance::Label::primary, scheme));
        expectColour(pixelAt(image, 2.5, 8), Appearance::label(Appearance::Label::primary, scheme));
    }
}

TEST_F(MenuBarGlyphTest, TheUpdateFormsLeaveTheUpperRightFreeForTheDot) {
    for (const char* asset : {"MenuBarIconUpdate", "MenuBarIconPausedUpdate"}) {
        SCOPED_TRACE(asset);
        const QImage base = drawn(asset, Qt::black);
        EXPECT_EQ(ink(base, true), 0);
        EXPECT_GT(ink(base, false), 100);
    }
}

TEST_F(MenuBarGlyphTest, TheDrawingRoutineNeedsAnActivePainterAndDrawsTheDotWithoutItsBase) {
    QPainter inactive;
    EXPECT_FALSE(MenuBarUpdateGlyph::draw(inactive, QRectF(0, 0, 16, 16), "MenuBarIconUpdate"));

    // A missing base leaves the dot alone, cut at the canvas's right edge.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    {
        QPainter painter(&image);
        EXPECT_TRUE(MenuBarUpdateGlyph::draw(painter, QRectF(0, 0, 16, 16), "NoSuchAsset"));
    }
    EXPECT_EQ(ink(image, false), 0);
    expectColour(pixelAt(image, 14.1, 2.4), Appearance::systemRed());
    expectColour(pixelAt(image, 15.8, 2.4), Appearance::systemRed());

    // Into a larger canvas the dot is cut at the glyph's rectangle, not the canvas.
    QImage wide(64, 32, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::transparent);
    wide.setDevicePixelRatio(scale);
    {
        QPainter painter(&wide);
        MenuBarUpdateGlyph::draw(painter, QRectF(0, 0, 16, 16), "NoSuchAsset");
    }
    QImage nothing(32, 32, QImage::Format_ARGB32_Premultiplied);
    nothing.fill(Qt::transparent);
    EXPECT_EQ(wide.copy(0, 0, 32, 32), image);
    EXPECT_EQ(wide.copy(32, 0, 32, 32), nothing);
}

TEST_F(MenuBarGlyphTest, TheFourPicturesLightAndDark) {
    const std::vector<std::pair<MenuBarGlyphState, const char*>> states = {
        {{false, false}, "MenuBarIcon"},
        {{true, false}, "MenuBarIconPaused"},
        {{false, true}, "MenuBarIconUpdate"},
        {{true, true}, "MenuBarIconPausedUpdate"},
    };
    for (Appearance::Choice choice : {Appearance::Choice::light, Appearance::Choice::dark}) {
        Appearance::set(choice);
        const std::string suffix = choice == Appearance::Choice::dark ? "-dark" : "-light";
        for (const auto& [state, asset] : states) {
            SCOPED_TRACE(asset + suffix);
            testing::expectMatchesGoldenImage(picture(MenuBarGlyph{state}.image()), __FILE__, asset + suffix);
        }
    }
}

}  // namespace
}  // namespace morrowlake
