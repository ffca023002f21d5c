#include "App/UI/Glance/GlanceSection.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>

#include "App/UI/Design/IntensityLegend.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class GlanceSectionTest : public testing::WidgetTest {};

TEST_F(GlanceSectionTest, ASemiboldSecondaryHeadingOverItsContentEightPointsApart) {
    auto* first = new QLabel("First");
    auto* second = new QLabel("Second");
    auto* legend = new IntensityLegend;
    GlanceSection section("Top apps", {first, second});
    section.addContent(legend);
    section.resize(240, section.sizeHint().height());
    section.show();
    testing::processWidgetEvents();

    QLabel* title = section.titleLabel();
    EXPECT_EQ(section.title(), "Top apps");
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    EXPECT_EQ(title->font().pixelSize(), TextStyle::pixelSize(TextStyle::caption));
    EXPECT_EQ(title->palette().color(QPalette::WindowText), Appearance::label(Appearance::Label::secondary));
    EXPECT_EQ(title->geometry().left(), 0);
    EXPECT_EQ(first->geometry().top(), title->geometry().bottom() + 1 + 8);
    EXPECT_EQ(second->geometry().top(), first->geometry().bottom() + 1 + 8);
    EXPECT_EQ(legend->QWidget::geometry().top(), second->geometry().bottom() + 1 + 8);
    // Content takes the full width offered; a view of its own width stands at the leading edge.
    EXPECT_EQ(first->width(), 240);
    EXPECT_EQ(legend->QWidget::geometry().left(), 0);
    EXPECT_EQ(legend->size(), legend->sizeHint());

    // A container labelled with its title, the title itself a heading.
    EXPECT_EQ(section.accessibleName(), "Top apps");
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(title);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), "Top apps");
}

}  // namespace
}  // namespace morrowlake
