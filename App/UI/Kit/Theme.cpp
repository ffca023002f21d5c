#include "App/UI/Kit/Theme.hpp"

#include <QColorTransform>
#include <QRgbaFloat32>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"
#include "Core/Settings/Defaults.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

QColorTransform toSRGB(QColorSpace::NamedColorSpace space) {
    static const QColorTransform fromP3 = QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace::SRgb);
    if (space == QColorSpace::DisplayP3) return fromP3;
    return QColorSpace(space).transformationToColorSpace(QColorSpace::SRgb);
}

float clamped(float component) { return std::clamp(component, 0.0f, 1.0f); }

}  // namespace

std::optional<std::array<float, 3>> ThemeColor::sRGBComponents() const {
    if (!components.isValid()) return std::nullopt;
    QColor rgb = components.toRgb();
    QRgbaFloat32 in{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
    QRgbaFloat32 out = space == QColorSpace::SRgb ? in : toSRGB(space).map(in);
    return std::array<float, 3>{out.r, out.g, out.b};
}

QColor ThemeColor::sRGB() const {
    std::optional<std::array<float, 3>> rgb = sRGBComponents();
    if (!rgb) return {};
    return QColor::fromRgbF(clamped((*rgb)[0]), clamped((*rgb)[1]), clamped((*rgb)[2]), components.alphaF());
}

const Theme& Theme::defaultTheme() {
    static const Theme made{color(Defaults::accentHex).value_or(ThemeColor{Appearance::systemOrange(), QColorSpace::SRgb})};
    return made;
}

std::optional<ThemeColor> Theme::color(std::string_view fromHex) {
    std::string text = UnicodeTrim::trimmingWhitespaceAndNewlines(fromHex);
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    if (digits.size() != 6) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    QColor components = QColor::fromRgbF(static_cast<float>((value >> 16) & 0xFF) / 255.0f,
                                         static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                                         static_cast<float>(value & 0xFF) / 255.0f, 1.0f);
    return ThemeColor{components, QColorSpace::DisplayP3};
}

std::string Theme::hex(const ThemeColor& from) {
    std::optional<std::array<float, 3>> rgb = from.sRGBComponents();
    if (!rgb) rgb = ThemeColor{Appearance::systemOrange(), QColorSpace::SRgb}.sRGBComponents();
    auto byte = [](float component) { return static_cast<unsigned>(std::lround(clamped(component) * 255.0f)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byte((*rgb)[0]), byte((*rgb)[1]), byte((*rgb)[2]));
    return text;
}

Theme Theme::forSettings(const Settings& settings) {
    if (std::optional<ThemeColor> accent = color(settings.accentHex)) return Theme{*accent};
    return defaultTheme();
}

Theme Theme::of(const QWidget* view) { return ViewEnvironment::value<Theme>(view, defaultTheme()); }

void theme(QWidget* view, const Theme& value) {
    ViewEnvironment::set(view, value);
    // Only the highlight is set here; every other role keeps following the appearance.
    QPalette palette = view->palette();
    const QColor tint = value.accent.sRGB();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Highlight, tint);
    view->setPalette(palette);
}

}  // namespace morrowlake
