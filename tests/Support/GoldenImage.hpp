#pragma once

// Golden images of drawn views: PNGs at 2× in a "Golden" folder next to the test source that
// names them, compared channel by channel with a small tolerance (antialiasing may move a
// channel by a step or two; a moved or recoloured shape moves it far more). With
// MORROWLAKE_UPDATE_GOLDEN set, the actual image is written over the golden first (then look at
// it). On a mismatch the actual image and a difference image (differing pixels red over a
// faded copy of the golden) are written beside the test binaries, and their paths reported.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace morrowlake::testing {

inline constexpr int goldenChannelTolerance = 8;

struct ImageComparison {
    bool sameSize = false;
    int differingPixels = 0;          // pixels with a channel beyond the tolerance
    int largestChannelDifference = 0;

    bool matches() const { return sameSize && differingPixels == 0; }
};

inline ImageComparison compareImages(const QImage& actual, const QImage& expected,
                                     int channelTolerance = goldenChannelTolerance) {
    ImageComparison result;
    result.sameSize = actual.size() == expected.size();
    if (!result.sameSize) return result;
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            int difference = std::max({std::abs(qRed(lineA[x]) - qRed(lineB[x])), std::abs(qGreen(lineA[x]) - qGreen(lineB[x])),
                                       std::abs(qBlue(lineA[x]) - qBlue(lineB[x])), std::abs(qAlpha(lineA[x]) - qAlpha(lineB[x]))});
            result.largestChannelDifference = std::max(result.largestChannelDifference, difference);
            if (difference > channelTolerance) ++result.differingPixels;
        }
    }
    return result;
}

inline QImage differenceImage(const QImage& actual, const QImage& expected, int channelTolerance = goldenChannelTolerance) {
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    QImage result(b.size().expandedTo(a.size()), QImage::Format_ARGB32);
    result.fill(Qt::white);
    for (int y = 0; y < result.height(); ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            bool inA = x < a.width() && y < a.height();
            bool inB = x < b.width() && y < b.height();
            if (!inA || !inB) {
                out[x] = qRgb(255, 0, 0);
                continue;
            }
            QRgb pa = a.pixel(x, y);
            QRgb pb = b.pixel(x, y);
            int difference = std::max({std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                                       std::abs(qBlue(pa) - qBlue(pb)), std::abs(qAlpha(pa) - qAlpha(pb))});
            if (difference > channelTolerance) {
                out[x] = qRgb(255, 0, 0);
            } else {
                int grey = 255 - (255 - qGray(pb)) * qAlpha(pb) / 255 / 4;
                out[x] = qRgb(grey, grey, grey);
            }
        }
    }
    return result;
}

// Where failed comparisons leave their images: the test binaries' folder under ctest.
inline std::filesystem::path goldenFailureFolder() {
    const char* binaries = std::getenv("MORROWLAKE_TEST_BINARY_DIR");
    std::filesystem::path base = binaries ? std::filesystem::path(binaries) : std::filesystem::temp_directory_path();
    return base / "GoldenFailures";
}

inline void expectMatchesGoldenImage(const QImage& actual, const std::filesystem::path& testSource, const std::string& name,
                                     int channelTolerance = goldenChannelTolerance) {
    const std::filesystem::path path = testSource.parent_path() / "Golden" / (name + ".png");
    const QString file = QString::fromStdString(path.string());
    if (std::getenv("MORROWLAKE_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(path.parent_path());
        if (!actual.save(file, "PNG")) ADD_FAILURE() << "could not write " << path;
    }
    QImage expected(file);
    if (expected.isNull()) {
        ADD_FAILURE() << "no golden image at " << path << " (set MORROWLAKE_UPDATE_GOLDEN to write it)";
        return;
    }
    ImageComparison comparison = compareImages(actual, expected, channelTolerance);
    if (comparison.matches()) return;

    std::filesystem::path folder = goldenFailureFolder();
    std::filesystem::create_directories(folder);
    std::filesystem::path actualPath = folder / (name + ".actual.png");
    std::filesystem::path differencePath = folder / (name + ".diff.png");
    actual.save(QString::fromStdString(actualPath.string()), "PNG");
    differenceImage(actual, expected, channelTolerance).save(QString::fromStdString(differencePath.string()), "PNG");
    if (!comparison.sameSize) {
        ADD_FAILURE() << name << ": " << actual.width() << "x" << actual.height() << " pixels, the golden image has "
                      << expected.width() << "x" << expected.height() << "; actual " << actualPath << ", difference "
                      << differencePath;
        return;
    }
    ADD_FAILURE() << name << ": " << comparison.differingPixels << " pixels differ from the golden image by more than "
                  << channelTolerance << " (largest " << comparison.largestChannelDifference << "); actual " << actualPath
                  << ", difference " << differencePath;
}

}  // namespace morrowlake::testing
