#include "App/UI/Design/SidebarFooterLabelStyle.hpp"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QVBoxLayout>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class SidebarFooterLabelStyleTest : public testing::WidgetTest {};

TEST_F(SidebarFooterLabelStyleTest, TheIconSitsInAnEighteenPointFrameBesideTheTitlesFirstLine) {
    QWidget footer;
    auto* layout = new QVBoxLayout(&footer);
    auto* label = new SidebarFooterLabel("Files need access to Documents, Downloads and the Desktop folder",
                                         "folder.badge.questionmark");
    label->setFont(Typography::caption());
    layout->addWidget(label);
    footer.resize(160, 120);
    footer.show();
    testing::processWidgetEvents();

    auto* title = label->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->geometry().left(), 26);
    EXPECT_EQ(title->text(), label->title());
    // The long title wraps; the icon stays by the first line, centred on its capitals.
    const QFontMetricsF metrics(Typography::caption());
    EXPECT_GT(title->height(), 2 * metrics.height() - 1);
    QRectF icon = label->iconRect();
    EXPECT_EQ(icon.center().x(), 9);
    EXPECT_LE(icon.width(), 18);
    const qreal baseline = title->geometry().top() + metrics.ascent();
    EXPECT_NEAR(icon.center().y(), baseline - metrics.capHeight() / 2, 0.5);
    EXPECT_LT(icon.bottom(), baseline + metrics.descent());
}

TEST_F(SidebarFooterLabelStyleTest, ClicksGoThroughToTheControlHoldingIt) {
    SidebarFooterLabel label("Settings", "gearshape");
    EXPECT_TRUE(label.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(label.findChild<QLabel*>()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace morrowlake
