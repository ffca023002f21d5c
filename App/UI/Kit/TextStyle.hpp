#pragma once

#include <QFont>
#include <QString>

#include <optional>
#include <string_view>

#include "App/UI/Kit/Appearance.hpp"

class QLabel;
class QWidget;

namespace morrowlake {

// The platform's named text styles as fonts of our own: Inter at each style's pixel size and
// weight (one point is one logical pixel), with the same sizes for the two variants the views
// ask for. Qt 6.4 cannot switch Inter's tabular figures on, so monospaced digits come from a
// sans family whose ten digits share one advance; monospaced text is DejaVu Sans Mono.
class TextStyle {
public:
    enum Name { largeTitle, title, title2, title3, headline, subheadline, body, callout, footnote, caption, caption2 };
    enum class Variant { standard, monospacedDigits, monospaced };

    static constexpr const char* family = "Inter";
    static constexpr const char* digitsFamily = "DejaVu Sans";
    static constexpr const char* monospacedFamily = "DejaVu Sans Mono";

    static int pixelSize(Name style);
    static QFont::Weight weight(Name style);
    static QFont font(Name style, Variant variant = Variant::standard);
    // A fixed size where a view names one ("the system font at size 10, semibold").
    static QFont system(int pixelSize, QFont::Weight weight = QFont::Normal, Variant variant = Variant::standard);

    // Loads the bundled fonts and makes the body style the application's font; once.
    static void install();
};

// The four font roles the windows, the popover, the settings and onboarding share, each made
// once on first use from the text styles.
struct Typography {
    Typography() = delete;

    static const QFont& sectionTitle();  // title 2, regular
    static const QFont& rowTitle();      // callout, medium
    static const QFont& caption();       // caption, regular
    static const QFont& label();         // caption 2, semibold
};

// The `labelStyle()` modifier: `Typography::label()` in the tertiary foreground.
void labelStyle(QWidget* view);

// The one way a view makes a text label: plain text (a name the person typed is never read as
// markup), in `font` when given, else the parent's, and in the foreground of `level` when given.
QLabel* plainLabel(const QString& text = {}, const std::optional<QFont>& font = std::nullopt,
                   std::optional<Appearance::Label> level = std::nullopt, QWidget* parent = nullptr);

// Our UTF-8 text as Qt's.
QString qtText(std::string_view text);

}  // namespace morrowlake
