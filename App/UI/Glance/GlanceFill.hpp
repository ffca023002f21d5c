#pragma once

#include <QColor>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"

namespace morrowlake {

// How a bar, a cell or a share bar of the glance parts is filled: the primary colour or the
// theme's accent, at an opacity.
struct GlanceFill {
    enum class Colour { primary, accent };
    Colour colour = Colour::primary;
    double opacity = 1;

    QColor resolved(const Theme& theme) const {
        QColor base = colour == Colour::accent ? theme.accent.sRGB() : Appearance::label(Appearance::Label::primary);
        base.setAlphaF(static_cast<float>(base.alphaF() * opacity));
        return base;
    }

    bool operator==(const GlanceFill&) const = default;
};

}  // namespace morrowlake
