#include "App/UI/Kit/AnchoredPopover.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class AnchoredPopoverTest : public testing::WidgetTest {};

TEST(AnchoredPopoverPlacementTest, BelowAboveWhenNoRoomAndClampedAtEachEdge) {
    const QRect screen(0, 0, 1000, 800);
    const QSize size(200, 100);
    struct Case {
        const char* name;
        QRect anchor;
        QRect expected;
    };
    const Case cases[] = {
        {"centred below", QRect(400, 100, 100, 20), QRect(350, 126, 200, 100)},
        {"above when no room below", QRect(400, 700, 100, 20), QRect(350, 594, 200, 100)},
        {"just fits below", QRect(400, 674, 100, 20), QRect(350, 700, 200, 100)},
        {"clamped at the left edge", QRect(10, 100, 40, 20), QRect(0, 126, 200, 100)},
        {"clamped at the right edge", QRect(950, 100, 40, 20), QRect(800, 126, 200, 100)},
        {"clamped at the bottom when neither side fits, below being roomier", QRect(400, 40, 100, 700),
         QRect(350, 700, 200, 100)},
        {"clamped at the top when neither side fits, above being roomier", QRect(400, 60, 100, 720), QRect(350, 0, 200, 100)},
        {"above and clamped at the right edge", QRect(960, 760, 30, 30), QRect(800, 654, 200, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnchoredPopover::placement(size, c.anchor, screen), c.expected);
    }
    // A screen that does not start at the origin (a second monitor).
    EXPECT_EQ(AnchoredPopover::placement(size, QRect(1010, 100, 20, 20), QRect(1000, 0, 800, 600)), QRect(1000, 126, 200, 100));
    EXPECT_EQ(AnchoredPopover::placement(size, QRect(1700, 560, 40, 20), QRect(1000, 0, 800, 600)), QRect(1600, 454, 200, 100));
}

TEST(AnchoredPopoverPlacementTest, ItStaysInsideItsWindowWhereItFitsThere) {
    const QRect screen(0, 0, 1000, 800);
    const QSize size(200, 300);
    // The window's part of the screen when the panel fits in it, else the whole screen.
    EXPECT_EQ(AnchoredPopover::placementArea(size, QRect(100, 100, 600, 500), screen), QRect(100, 100, 600, 500));
    EXPECT_EQ(AnchoredPopover::placementArea(size, QRect(600, 400, 600, 500), screen), QRect(600, 400, 400, 400));
    EXPECT_EQ(AnchoredPopover::placementArea(size, QRect(100, 100, 600, 250), screen), screen);
    EXPECT_EQ(AnchoredPopover::placementArea(size, QRect(900, 100, 600, 500), screen), screen);
}

TEST_F(AnchoredPopoverTest, ItFlipsAboveItsViewWhenItsWindowHasNoRoomBelow) {
    QWidget window;
    window.setGeometry(100, 100, 500, 300);
    auto* button = new QLabel("Period", &window);
    button->setGeometry(50, 250, 120, 24);
    window.show();
    testing::processWidgetEvents();
    auto* content = new QLabel("Calendar");
    content->setFixedSize(180, 90);
    auto* popover = new AnchoredPopover(&window, content);
    popover->showAgainst(button);
    testing::processWidgetEvents();
    // The screen has room below; the window has not.
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QRect panel = popover->panelRect().translated(popover->geometry().topLeft());
    ASSERT_GT(window.screen()->availableGeometry().bottom(), anchor.bottom() + AnchoredPopover::gap + 90);
    EXPECT_EQ(panel.bottom() + 1 + AnchoredPopover::gap, anchor.top());
    EXPECT_TRUE(window.geometry().contains(panel));
    popover->close();
}

TEST_F(AnchoredPopoverTest, ItOpensUnderItsViewIsListedForItsWindowAndEscapeClosesIt) {
    QWidget window;
    window.setGeometry(100, 100, 500, 300);
    auto* button = new QLabel("Period", &window);
    button->setGeometry(50, 40, 120, 24);
    window.show();
    testing::processWidgetEvents();

    auto* content = new QLabel("Calendar");
    content->setFixedSize(180, 90);
    auto* popover = new AnchoredPopover(&window, content);
    EXPECT_TRUE(AnchoredPopover::visiblePopups(&window).empty());
    popover->showAgainst(button);
    testing::processWidgetEvents();

    ASSERT_EQ(AnchoredPopover::visiblePopups(&window), std::vector<AnchoredPopover*>{popover});
    QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    QRect panel = popover->panelRect().translated(popover->geometry().topLeft());
    EXPECT_EQ(panel.size(), QSize(180, 90));
    EXPECT_EQ(panel.top(), anchor.bottom() + 1 + AnchoredPopover::gap);
    EXPECT_NEAR(panel.center().x(), anchor.center().x(), 1);
    // Its content has the keys, and nothing shows through its panel.
    EXPECT_TRUE(content->hasFocus());
    QImage drawn(popover->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    popover->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPoint inside = popover->panelRect().topLeft() + QPoint(12, popover->panelRect().height() - 12);
    EXPECT_EQ(qAlpha(drawn.pixel(inside)), 255);

    QSignalSpy closed(popover, &AnchoredPopover::closed);
    QTest::keyClick(popover, Qt::Key_Escape);
    testing::processWidgetEvents();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(AnchoredPopover::visiblePopups(&window).empty());
}

}  // namespace
}  // namespace morrowlake
