#include "App/UI/Glance/GlanceRow.hpp"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class GlanceRowTest : public testing::WidgetTest {};

TEST_F(GlanceRowTest, TheShareBarFollowsTheFractionClampedWithATwoPointStub) {
    struct Case {
        const char* name;
        std::optional<double> fraction;
        std::optional<qreal> fill;  // none: no bar at all
    };
    const Case cases[] = {
        {"no fraction, no bar", std::nullopt, std::nullopt},
        {"0 is a 2-point stub", 0.0, 2},
        {"below 0 too", -0.4, 2},
        {"a small share never goes below 2 points", 0.001, 2},
        {"half", 0.5, 100},
        {"above 1 is the full width", 1.3, 200},
    };
    const GlanceRow::Geometry bare = GlanceRow::geometry(200, "Xcode", "2 h 5 m", std::nullopt, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlanceRow::Geometry parts = GlanceRow::geometry(200, "Xcode", "2 h 5 m", c.fraction, false);
        if (!c.fill) {
            EXPECT_FALSE(parts.track);
            EXPECT_FALSE(parts.fill);
            continue;
        }
        ASSERT_TRUE(parts.track && parts.fill);
        EXPECT_EQ(*parts.track, QRectF(0, bare.size.height() + 3, 200, 3));
        EXPECT_EQ(parts.fill->width(), *c.fill);
        EXPECT_EQ(parts.fill->topLeft(), parts.track->topLeft());
        EXPECT_EQ(parts.size.height(), bare.size.height() + 6);
    }
}

TEST_F(GlanceRowTest, NameAndValueShareABaselineAndALongNameIsCutInTheMiddle) {
    const GlanceRow::Geometry parts = GlanceRow::geometry(200, "Xcode", "2 h 5 m", std::nullopt, false);
    EXPECT_EQ(parts.name, "Xcode");
    EXPECT_EQ(parts.nameOrigin.y(), parts.valueOrigin.y());
    const qreal valueWidth = QFontMetricsF(GlanceRow::valueFont()).horizontalAdvance("2 h 5 m");
    EXPECT_DOUBLE_EQ(parts.valueOrigin.x() + valueWidth, 200);

    const QString path = "~/Projects/morrowlake/Sources/Presentation/Statistics/GlanceRow.swift";
    const GlanceRow::Geometry cut = GlanceRow::geometry(160, path, "45 m", std::nullopt, true);
    EXPECT_TRUE(cut.name.startsWith("~/"));
    EXPECT_TRUE(cut.name.endsWith(".swift"));
    EXPECT_TRUE(cut.name.contains(QChar(0x2026)));
    const qreal room = 160 - QFontMetricsF(GlanceRow::valueFont()).horizontalAdvance("45 m") - 8;
    EXPECT_LE(QFontMetricsF(GlanceRow::nameFont(true)).horizontalAdvance(cut.name), room);
}

TEST_F(GlanceRowTest, IsMonospacedSetsTheNamesFont) {
    EXPECT_EQ(GlanceRow::nameFont(true).family(), TextStyle::monospacedFamily);
    EXPECT_EQ(GlanceRow::nameFont(true).pixelSize(), TextStyle::pixelSize(TextStyle::caption));
    EXPECT_EQ(GlanceRow::nameFont(false).family(), TextStyle::family);
    EXPECT_EQ(GlanceRow::nameFont(false).pixelSize(), TextStyle::pixelSize(TextStyle::callout));
    EXPECT_EQ(GlanceRow::valueFont().family(), TextStyle::digitsFamily);
}

TEST_F(GlanceRowTest, SpeaksNameAndValueAndHoversWithItsHelpTextElseNameOverValue) {
    GlanceRow plain("Xcode", "2 h 5 m", 0.4, false, std::nullopt);
    EXPECT_EQ(plain.accessibleName(), "Xcode, 2 h 5 m");
    EXPECT_EQ(HoverDetailsTarget::of(&plain)->text(), "Xcode\n2 h 5 m");
    GlanceRow helped("Xcode", "2 h 5 m", 0.4, false, QString("Xcode\nIncludes its documents."));
    EXPECT_EQ(HoverDetailsTarget::of(&helped)->text(), "Xcode\nIncludes its documents.");
}

TEST_F(GlanceRowTest, MatchesItsGoldenImagesInLightAndDark) {
    auto draw = [] {
        QWidget window;
        window.setAutoFillBackground(true);
        auto* first = new GlanceRow("Xcode", "2 h 5 m", 0.62, false, std::nullopt, &window);
        auto* second = new GlanceRow("~/Projects/morrowlake/Sources", "45 m", 0.0, true, std::nullopt, &window);
        auto* third = new GlanceRow("Wi-Fi", "3", std::nullopt, false, std::nullopt, &window);
        int y = 8;
        for (GlanceRow* row : {first, second, third}) {
            row->setGeometry(8, y, 200, row->sizeHint().height());
            y += row->height() + 8;
        }
        window.resize(216, y);
        return testing::renderWidget(window);
    };
    testing::expectMatchesGoldenImage(draw(), __FILE__, "GlanceRow-light");
    Appearance::set(Appearance::Choice::dark);
    testing::expectMatchesGoldenImage(draw(), __FILE__, "GlanceRow-dark");
}

}  // namespace
}  // namespace morrowlake
