#pragma once

#include <QColor>
#include <QMargins>
#include <QRectF>

#include <xcb/xcb.h>

class QAbstractScrollArea;
class QPainter;

namespace morrowlake {

// The look of a floating panel (popover, hover card, sheet).
struct Material {
    qreal cornerRadius = 10;
    // Black at 20 %, blurred over 10 px, 4 px down.
    bool shadow = false;
    // Filled fully even where the window is translucent: what lies behind is not blurred, so
    // its text would show through the panel's text.
    bool opaque = false;
};

// The stand-in for the platform's glass and regular materials: a rounded panel in the window
// colour with a 1 px border in the primary colour at 20 %, and an optional soft shadow whose
// image is made once per size. Nothing behind it is blurred. A panel is translucent only where
// the windows can be: offscreen, or under a compositor; an opaque panel fills its whole
// rectangle and casts no shadow, since nothing outside the window can be drawn.
class MaterialPainter {
public:
    static constexpr qreal fillOpacity = 0.96;
    static constexpr qreal borderOpacity = 0.2;
    static constexpr qreal shadowOpacity = 0.2;
    static constexpr qreal shadowRadius = 10;
    static constexpr qreal shadowOffset = 4;

    // Draws the panel into `panel`; the shadow spills into the margins around it.
    static void paint(QPainter& painter, const QRectF& panel, const Material& material, bool translucent);
    // The room a translucent window keeps around its panel for the shadow.
    static QMargins shadowMargins(const Material& material);

    // Whether a top-level window of ours can have see-through parts now.
    static bool windowsCanBeTranslucent();
    // Whether a compositing manager holds "_NET_WM_CM_S<screen>" on this X connection.
    static bool compositorRunning(xcb_connection_t* connection, int screen);

    // A text view laid on a panel: the panel shows through its viewport and its base.
    static void showThrough(QAbstractScrollArea* view);
};

}  // namespace morrowlake
