#pragma once

#include <QColor>
#include <QColorSpace>

#include <array>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace morrowlake {

struct Settings;

// A colour and the space its components are in. The accent text of the settings is read as
// Display P3 components; a colour dialog picks sRGB; the screen, the palette and the painters
// take sRGB.
struct ThemeColor {
    QColor components;  // red, green, blue and alpha in `space`
    QColorSpace::NamedColorSpace space = QColorSpace::SRgb;

    // The sRGB red, green and blue, unclamped: a colour beyond sRGB's gamut has components
    // outside 0…1. None for an invalid colour.
    std::optional<std::array<float, 3>> sRGBComponents() const;
    // What to draw with: clamped into sRGB; invalid stays invalid.
    QColor sRGB() const;

    bool operator==(const ThemeColor&) const = default;
};

// The one colour the user chooses, carried through the view environment: it tints controls and
// colours charts, swatches and highlights.
struct Theme {
    ThemeColor accent;

    // The built-in accent of the defaults read as text, else the system orange; made once.
    static const Theme& defaultTheme();
    // Exactly six ASCII hexadecimal digits after trimming white space and one leading "#", read
    // as Display P3 components; anything else (a sign, "0x", an inner blank) gives nothing.
    static std::optional<ThemeColor> color(std::string_view fromHex);
    // "#RRGGBB" of the colour's sRGB components, each clamped to 0…1 and rounded half away from
    // zero, so always seven characters. An invalid colour writes the system orange.
    static std::string hex(const ThemeColor& from);
    // The theme of a settings record: its `accentHex`, else the default theme.
    static Theme forSettings(const Settings& settings);
    // The theme the environment gives `view`: the nearest one set, else the default.
    static Theme of(const QWidget* view);

    bool operator==(const Theme&) const = default;
};

// Sets `value` as the theme of `view` and everything inside, and its accent as the tint of that
// content (the palette's highlight).
void theme(QWidget* view, const Theme& value);

}  // namespace morrowlake
