#include "App/UI/Kit/FirstFitLayout.hpp"

#include <gtest/gtest.h>

#include <QWidget>

#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class FirstFitLayoutTest : public testing::WidgetTest {
protected:
    // Two parts that would take 100 × 30 and 150 × 50 at their ease, in a host `width` wide.
    void lay(int minimumPartWidth, int spacing, int width) {
        host = std::make_unique<QWidget>();
        layout = new FirstFitLayout(minimumPartWidth, spacing, 16, host.get());
        first = part(QSize(100, 30));
        second = part(QSize(150, 50));
        layout->addWidget(first);
        layout->addWidget(second);
        host->resize(width, 400);
        host->show();
        testing::processWidgetEvents();
    }
    QWidget* part(QSize hint) {
        auto* view = new QWidget;
        view->setMinimumSize(0, hint.height());
        view->setMaximumHeight(hint.height());
        view->resize(hint);
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return view;
    }

    std::unique_ptr<QWidget> host;
    FirstFitLayout* layout = nullptr;
    QWidget* first = nullptr;
    QWidget* second = nullptr;
};

TEST_F(FirstFitLayoutTest, PartsStandSideBySideWhileEachGetsItsMinimumWidthAndStackOtherwise) {
    struct Case {
        int minimum;
        int spacing;
        int width;
        bool sideBySide;
    };
    const Case cases[] = {
        {220, 20, 460, true},  {220, 20, 459, false},
        // The rankings' and the day rhythm's arrangement: 24 points between parts.
        {220, 24, 464, true},  {220, 24, 463, false},
        // The patterns card's.
        {250, 24, 524, true},  {250, 24, 523, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.minimum << " + " << c.spacing << " in " << c.width);
        lay(c.minimum, c.spacing, c.width);
        EXPECT_EQ(layout->isSideBySide(), c.sideBySide);
        EXPECT_EQ(layout->fitsSideBySide(c.width), c.sideBySide);
        if (c.sideBySide) {
            // Equal shares, top aligned, the first part first.
            EXPECT_EQ(first->geometry().topLeft(), QPoint(0, 0));
            EXPECT_EQ(second->y(), 0);
            EXPECT_EQ(second->x(), first->geometry().right() + 1 + c.spacing);
            EXPECT_LE(std::abs(first->width() - second->width()), 1);
            EXPECT_EQ(second->geometry().right(), c.width - 1);
            EXPECT_EQ(layout->heightForWidth(c.width), 50);
        } else {
            // Full width, the first above the second, 16 points apart.
            EXPECT_EQ(first->geometry(), QRect(0, 0, c.width, 30));
            EXPECT_EQ(second->geometry(), QRect(0, 46, c.width, 50));
            EXPECT_EQ(layout->heightForWidth(c.width), 96);
        }
    }
}

TEST_F(FirstFitLayoutTest, APartsOwnMinimumWidthCountsAndAHiddenPartTakesNoPlace) {
    lay(220, 24, 600);
    ASSERT_TRUE(layout->isSideBySide());
    second->setMinimumWidth(400);
    testing::processWidgetEvents();
    EXPECT_FALSE(layout->isSideBySide());
    EXPECT_EQ(second->y(), 46);

    second->hide();
    testing::processWidgetEvents();
    EXPECT_TRUE(layout->fitsSideBySide(220));
    EXPECT_EQ(layout->heightForWidth(600), 30);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 600, 30));
}

TEST_F(FirstFitLayoutTest, TheFitTestAddsTheSpacingBetweenPartsOnly) {
    EXPECT_TRUE(FirstFitLayout::fitsSideBySide(0, {}, 24));
    EXPECT_TRUE(FirstFitLayout::fitsSideBySide(220, {220}, 24));
    EXPECT_FALSE(FirstFitLayout::fitsSideBySide(219, {220}, 24));
    EXPECT_TRUE(FirstFitLayout::fitsSideBySide(708, {220, 220, 220}, 24));
    EXPECT_FALSE(FirstFitLayout::fitsSideBySide(707, {220, 220, 220}, 24));
}

}  // namespace
}  // namespace morrowlake
