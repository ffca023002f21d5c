#include "App/UI/Kit/MaterialPainter.hpp"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <string>

#include "App/UI/Kit/Appearance.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"
#include "Support/XvfbServer.hpp"

namespace morrowlake {
namespace {

class MaterialPainterTest : public testing::WidgetTest {
protected:
    // A hover card's panel (radius 10, shadow) and a popover's (radius 16, no shadow) on a
    // transparent image at 2×, as a translucent window would show them.
    static QImage panels(bool translucent) {
        QImage image(QSize(2 * 360, 2 * 150), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        MaterialPainter::paint(painter, QRectF(20, 16, 150, 100), Material{.cornerRadius = 10, .shadow = true}, translucent);
        MaterialPainter::paint(painter, QRectF(190, 16, 150, 100), Material{.cornerRadius = 16, .shadow = false}, translucent);
        return image;
    }
};

TEST_F(MaterialPainterTest, LightAndDarkPanelsMatchTheirGoldenImages) {
    testing::expectMatchesGoldenImage(panels(true), __FILE__, "MaterialPainter-light");
    Appearance::set(Appearance::Choice::dark);
    testing::expectMatchesGoldenImage(panels(true), __FILE__, "MaterialPainter-dark");
}

TEST_F(MaterialPainterTest, APanelIsTheWindowColourWithABorderAndItsShadowFallsBelowIt) {
    QImage image = panels(true).convertToFormat(QImage::Format_ARGB32);
    // Inside: the window colour at the fill opacity.
    QColor inside = image.pixelColor(2 * 95, 2 * 66);
    QColor window = Appearance::windowBackground();
    EXPECT_NEAR(inside.alphaF(), MaterialPainter::fillOpacity, 0.01);
    EXPECT_NEAR(inside.red(), window.red(), 2);
    // The shadow shows more below the panel than above it, and none beyond its reach.
    int below = qAlpha(image.pixel(2 * 95, 2 * 119));
    int above = qAlpha(image.pixel(2 * 95, 2 * 13));
    EXPECT_GT(below, above);
    EXPECT_GT(below, 0);
    EXPECT_EQ(qAlpha(image.pixel(2 * 95, 2 * 140)), 0);
    // The popover's panel casts none.
    EXPECT_EQ(qAlpha(image.pixel(2 * 265, 2 * 119)), 0);
}

TEST_F(MaterialPainterTest, AnOpaquePanelFillsItsRectangleAndCastsNoShadow) {
    QImage image = panels(false).convertToFormat(QImage::Format_ARGB32);
    QColor window = Appearance::windowBackground();
    // The corner outside the rounded border is the window colour, opaque.
    EXPECT_EQ(image.pixelColor(2 * 20, 2 * 16), window);
    EXPECT_EQ(image.pixelColor(2 * 95, 2 * 66), window);
    EXPECT_EQ(qAlpha(image.pixel(2 * 95, 2 * 119)), 0);
}

TEST(MaterialPainterCompositorTest, TranslucencyFollowsTheCompositorSelection) {
    if (!testing::XvfbServer::program()) GTEST_SKIP() << "Xvfb is not installed";
    testing::XvfbServer x;
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(x.display().c_str(), &screen);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    EXPECT_FALSE(MaterialPainter::compositorRunning(connection, screen));

    // Act as a compositing manager: own the selection with a window of our own.
    xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_set_selection_owner(connection, window, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    xcb_flush(connection);
    EXPECT_TRUE(MaterialPainter::compositorRunning(connection, screen));
    EXPECT_FALSE(MaterialPainter::compositorRunning(connection, screen + 1));

    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    EXPECT_FALSE(MaterialPainter::compositorRunning(connection, screen));
    xcb_disconnect(connection);
}

TEST_F(MaterialPainterTest, OffscreenWindowsCanBeTranslucent) { EXPECT_TRUE(MaterialPainter::windowsCanBeTranslucent()); }

}  // namespace
}  // namespace morrowlake
