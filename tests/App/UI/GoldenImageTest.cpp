#include "Support/GoldenImage.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QPainter>

#include <filesystem>

#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

// A grey card with a dark block and a soft edge, at 2×.
QImage card(QPoint block, int shade = 0) {
    QImage image(QSize(80, 60), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(QColor(236 - shade, 236 - shade, 236 - shade));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40 + shade, 40 + shade, 60 + shade));
    painter.drawRoundedRect(QRectF(block, QSizeF(12, 8)), 2, 2);
    return image;
}

class GoldenImageTest : public testing::WidgetTest {};

TEST_F(GoldenImageTest, ASmallChannelDifferencePassesAndAMovedBlockFails) {
    const QImage golden = card({6, 6});
    EXPECT_TRUE(testing::compareImages(golden, golden).matches());

    testing::ImageComparison shaded = testing::compareImages(card({6, 6}, 5), golden);
    EXPECT_TRUE(shaded.matches());
    EXPECT_EQ(shaded.largestChannelDifference, 5);

    testing::ImageComparison moved = testing::compareImages(card({7, 6}), golden);
    EXPECT_FALSE(moved.matches());
    EXPECT_GT(moved.differingPixels, 20);

    testing::ImageComparison recoloured = testing::compareImages(card({6, 6}, 30), golden);
    EXPECT_FALSE(recoloured.matches());

    QImage larger(QSize(82, 60), QImage::Format_ARGB32_Premultiplied);
    larger.fill(Qt::white);
    EXPECT_FALSE(testing::compareImages(larger, golden).sameSize);
}

TEST_F(GoldenImageTest, AMismatchLeavesTheActualAndADifferenceImageAndUpdatingRewritesTheGolden) {
    testing::TemporaryDirectory folder;
    const std::filesystem::path source = folder / "CardTest.cpp";
    testing::ScopedEnvironment binaries("MORROWLAKE_TEST_BINARY_DIR", folder.path().c_str());
    {
        testing::ScopedEnvironment update("MORROWLAKE_UPDATE_GOLDEN", "1");
        testing::expectMatchesGoldenImage(card({6, 6}), source, "Card");
    }
    ASSERT_TRUE(std::filesystem::exists(folder / "Golden/Card.png"));
    testing::expectMatchesGoldenImage(card({6, 6}, 3), source, "Card");

    EXPECT_NONFATAL_FAILURE(testing::expectMatchesGoldenImage(card({7, 6}), source, "Card"), "pixels differ");
    const std::filesystem::path failures = folder / "GoldenFailures";
    QImage actual(QString::fromStdString((failures / "Card.actual.png").string()));
    QImage difference(QString::fromStdString((failures / "Card.diff.png").string()));
    ASSERT_FALSE(actual.isNull());
    ASSERT_FALSE(difference.isNull());
    EXPECT_EQ(difference.size(), QSize(80, 60));
    // The block's new leading edge is red, the untouched corner stays pale.
    EXPECT_EQ(QColor(difference.pixel(13, 20)), QColor(255, 0, 0));
    EXPECT_NE(QColor(difference.pixel(1, 1)), QColor(255, 0, 0));
    // The golden itself was left alone.
    EXPECT_TRUE(testing::compareImages(QImage(QString::fromStdString((folder / "Golden/Card.png").string())), card({6, 6})).matches());

    EXPECT_NONFATAL_FAILURE(testing::expectMatchesGoldenImage(card({6, 6}), source, "Missing"), "no golden image");
}

}  // namespace
}  // namespace morrowlake
