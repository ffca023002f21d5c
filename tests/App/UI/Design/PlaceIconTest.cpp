#include "App/UI/Design/PlaceIcon.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <set>

#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class PlaceIconTest : public testing::WidgetTest {};

// The strongest ink of a drawing: the alpha of its symbol's colour.
int strongestAlpha(const QImage& drawn) {
    QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
    return strongest;
}

TEST_F(PlaceIconTest, SizeTwelveIsEighteenWideWhateverItsRow) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new PlaceIcon(PlaceKind::folder, 12);
    layout->addWidget(icon);
    layout->addWidget(new QLabel("Documents"), 1);
    row.resize(300, 40);
    row.show();
    testing::processWidgetEvents();
    EXPECT_EQ(icon->width(), 18);
    EXPECT_EQ(icon->height(), 40);
    EXPECT_EQ(icon->sizeHint().width(), 18);
    EXPECT_EQ(PlaceIcon(PlaceKind::app, 20).sizeHint().width(), 26);
}

TEST_F(PlaceIconTest, SummaryKindsAreTertiaryAndNamedKindsSecondary) {
    const std::set<PlaceKind::Value> tertiary{PlaceKind::bulk, PlaceKind::burst, PlaceKind::other, PlaceKind::background,
                                              PlaceKind::hidden};
    for (PlaceKind kind : PlaceKind::allCases()) {
        SCOPED_TRACE(std::string(kind.rawValue()));
        EXPECT_EQ(PlaceIcon::style(kind),
                  tertiary.contains(kind.value) ? Appearance::Label::tertiary : Appearance::Label::secondary);
    }

    // Drawn so: a hidden place fainter than an app, each in its label colour.
    PlaceIcon hidden(PlaceKind::hidden, 12);
    PlaceIcon app(PlaceKind::app, 12);
    for (PlaceIcon* icon : {&hidden, &app}) icon->resize(icon->sizeHint());
    EXPECT_NEAR(strongestAlpha(testing::renderWidget(hidden, 2, QWidget::DrawChildren)),
                Appearance::label(Appearance::Label::tertiary).alpha(), 3);
    EXPECT_NEAR(strongestAlpha(testing::renderWidget(app, 2, QWidget::DrawChildren)),
                Appearance::label(Appearance::Label::secondary).alpha(), 3);
}

TEST_F(PlaceIconTest, IsHiddenFromAccessibility) {
    QWidget row;
    auto* icon = new PlaceIcon(PlaceKind::site, 12, &row);
    auto* name = new QLabel("example.com", &row);
    row.show();
    testing::processWidgetEvents();
    ASSERT_TRUE(icon->isVisible());
    QAccessibleInterface* iconInterface = QAccessible::queryAccessibleInterface(icon);
    ASSERT_NE(iconInterface, nullptr);
    EXPECT_TRUE(iconInterface->state().invisible);
    EXPECT_TRUE(iconInterface->text(QAccessible::Name).isEmpty());
    QAccessibleInterface* nameInterface = QAccessible::queryAccessibleInterface(name);
    ASSERT_NE(nameInterface, nullptr);
    EXPECT_FALSE(nameInterface->state().invisible);
    EXPECT_EQ(nameInterface->text(QAccessible::Name), "example.com");
}

}  // namespace
}  // namespace morrowlake
