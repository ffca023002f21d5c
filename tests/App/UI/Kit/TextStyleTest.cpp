#include "App/UI/Kit/TextStyle.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>

#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class TextStyleTest : public testing::WidgetTest {};

TEST_F(TextStyleTest, EachStyleIsTheBundledFontAtItsPixelSizeAndWeight) {
    struct Case {
        TextStyle::Name style;
        int pixels;
        QFont::Weight weight;
    };
    for (Case c : {Case{TextStyle::largeTitle, 26, QFont::Normal}, Case{TextStyle::title2, 17, QFont::Normal},
                   Case{TextStyle::headline, 13, QFont::Bold}, Case{TextStyle::body, 13, QFont::Normal},
                   Case{TextStyle::callout, 12, QFont::Normal}, Case{TextStyle::caption, 10, QFont::Normal},
                   Case{TextStyle::caption2, 10, QFont::Medium}}) {
        SCOPED_TRACE(c.pixels);
        QFont font = TextStyle::font(c.style);
        QFontInfo shown(font);
        EXPECT_EQ(shown.family(), "Inter");
        EXPECT_EQ(shown.pixelSize(), c.pixels);
        EXPECT_EQ(font.weight(), c.weight);
    }
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Inter");
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
}

TEST_F(TextStyleTest, MonospacedDigitsShareOneAdvanceAndMonospacedTextIsFixedPitch) {
    for (TextStyle::Name style : {TextStyle::callout, TextStyle::body, TextStyle::headline}) {
        QFont digits = TextStyle::font(style, TextStyle::Variant::monospacedDigits);
        EXPECT_EQ(QFontInfo(digits).pixelSize(), TextStyle::pixelSize(style));
        QFontMetricsF metrics(digits);
        const qreal zero = metrics.horizontalAdvance(QChar('0'));
        for (char digit = '1'; digit <= '9'; ++digit) EXPECT_EQ(metrics.horizontalAdvance(QChar(digit)), zero) << digit;
    }
    // Inter's own digits do not share an advance: the reason for the other family.
    QFontMetricsF inter(TextStyle::font(TextStyle::callout));
    EXPECT_NE(inter.horizontalAdvance(QChar('1')), inter.horizontalAdvance(QChar('0')));

    QFont mono = TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced);
    QFontInfo shown(mono);
    EXPECT_EQ(shown.family(), "DejaVu Sans Mono");
    EXPECT_TRUE(shown.fixedPitch());
    EXPECT_EQ(TextStyle::system(25, QFont::DemiBold).pixelSize(), 25);
}

}  // namespace
}  // namespace morrowlake
