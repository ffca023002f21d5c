// Core before Qt: Qt's `slots` keyword would rewrite a member of the places record.
#include "Collectors/Framework/CaptureSummary.hpp"
#include "Core/Presentation/PlaceAppearance.hpp"
#include "Core/Trackers/TrackerEntry.hpp"

#include "App/UI/Kit/SymbolIcon.hpp"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSvgRenderer>

#include <set>
#include <string>

#include "Support/RecordingLogSink.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class SymbolIconTest : public testing::WidgetTest {};

// Every symbol the windows, the popover, the settings and onboarding name.
const std::set<std::string> viewSymbols{
    "antenna.radiowaves.left.and.right", "app", "arrow.down.circle.fill", "arrow.left", "arrow.triangle.2.circlepath",
    "arrow.up.forward.app", "battery.75percent", "bolt.horizontal", "calendar", "chart.bar.xaxis", "checkmark",
    "checkmark.circle.fill", "checkmark.seal", "chevron.down", "chevron.left", "chevron.right", "chevron.right.2",
    "circle", "circle.dashed", "clock", "clock.badge.xmark", "cup.and.saucer", "curlybraces", "doc", "doc.badge.gearshape",
    "doc.on.doc", "doc.text", "ellipsis.circle", "envelope", "exclamationmark.circle", "exclamationmark.shield",
    "exclamationmark.triangle", "eye.slash", "folder", "folder.badge.questionmark", "gearshape", "globe", "info.circle",
    "macwindow", "macwindow.badge.plus", "mic", "network.badge.shield.half.filled", "pause", "pause.circle", "pencil",
    "person", "person.crop.circle", "play", "play.rectangle", "plus", "plus.circle", "power", "questionmark.app.dashed",
    "record.circle", "sparkles", "square.and.arrow.down", "square.grid.2x2", "square.grid.3x3", "square.stack",
    "square.stack.3d.down.right", "square.stack.3d.up", "stop.circle", "terminal", "text.page", "video", "wifi",
    "wifi.exclamationmark", "xmark", "xmark.circle",
};

// And those Core hands the views.
std::set<std::string> coreSymbols() {
    std::set<std::string> names;
    for (PlaceKind kind : PlaceKind::allCases()) names.emplace(kind.symbol());
    for (TrackerEntry::Kind kind : TrackerEntry::allCases) {
        names.emplace(TrackerEntry::symbol(kind));
        names.emplace(TrackerEntry(kind, "value", "label").symbol());
    }
    names.emplace(TrackerEntry(TrackerEntry::Kind::presence, "passive", "Screen kept on").symbol());
    for (auto value : {CaptureSummary::starting, CaptureSummary::off, CaptureSummary::paused, CaptureSummary::stopped,
                       CaptureSummary::needsAttention, CaptureSummary::limited, CaptureSummary::collecting})
        names.emplace(CaptureSummary(value).symbol());
    return names;
}

bool hasInk(const QPixmap& pixmap) {
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

TEST_F(SymbolIconTest, EverySymbolTheViewsAndCoreNameResolvesToAnIcon) {
    std::set<std::string> names = viewSymbols;
    names.merge(coreSymbols());
    EXPECT_TRUE(names.contains("play.rectangle"));
    testing::ScopedLogRecording log;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(SymbolIcon::has(name));
        EXPECT_NE(SymbolIcon::resourcePath(name), SymbolIcon::fallbackPath());
        QSvgRenderer svg(SymbolIcon::resourcePath(name));
        EXPECT_TRUE(svg.isValid());
        EXPECT_TRUE(hasInk(SymbolIcon::pixmap(name, QSize(16, 16), Qt::black, 2)));
    }
    EXPECT_TRUE(log.sink->records().empty());
}

TEST_F(SymbolIconTest, AnUnknownNameShowsTheFallbackAndIsLoggedOnce) {
    testing::ScopedLogRecording log;
    EXPECT_FALSE(SymbolIcon::has("no.such.symbol"));
    EXPECT_FALSE(SymbolIcon::has(""));
    EXPECT_EQ(SymbolIcon::resourcePath("no.such.symbol"), SymbolIcon::fallbackPath());
    QPixmap drawn = SymbolIcon::pixmap("no.such.symbol", QSize(16, 16), Qt::black);
    EXPECT_TRUE(hasInk(drawn));
    SymbolIcon::pixmap("no.such.symbol", QSize(24, 24), Qt::red);
    EXPECT_TRUE(QSvgRenderer(SymbolIcon::fallbackPath()).isValid());

    std::vector<std::string> errors = log.sink->messages(LogLevel::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("no.such.symbol"), std::string::npos);
}

TEST_F(SymbolIconTest, TheSymbolTakesItsColourAndItsStrengthFromTheTint) {
    // The empty circle is drawn faint in the theme; tinted, its strongest pixels carry the tint.
    QImage circle = SymbolIcon::pixmap("circle", QSize(16, 16), QColor(200, 30, 30), 2).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(circle.size(), QSize(32, 32));
    int strongest = 0;
    QRgb strongestPixel = 0;
    for (int y = 0; y < circle.height(); ++y) {
        for (int x = 0; x < circle.width(); ++x) {
            QRgb pixel = circle.pixel(x, y);
            if (qAlpha(pixel) > strongest) {
                strongest = qAlpha(pixel);
                strongestPixel = pixel;
            }
        }
    }
    EXPECT_EQ(strongest, 255);
    EXPECT_EQ(QColor(strongestPixel), QColor(200, 30, 30));

    // An icon for a button follows the appearance and draws disabled in the quaternary colour.
    QIcon icon = SymbolIcon::icon("xmark", [] { return Appearance::label(Appearance::Label::primary); });
    QImage enabled = icon.pixmap(QSize(16, 16)).toImage();
    QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    EXPECT_NE(enabled, disabled);
    Appearance::set(Appearance::Choice::dark);
    EXPECT_NE(icon.pixmap(QSize(16, 16)).toImage(), enabled);
}

}  // namespace
}  // namespace morrowlake
