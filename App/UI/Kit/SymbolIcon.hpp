#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <functional>
#include <string_view>

class QPainter;
class QRectF;

namespace morrowlake {

// A system symbol named as the views name it ("doc.on.doc"), drawn from the Adwaita symbolic
// icon the one table maps it to (Resources/SymbolIcons.txt, compiled in) in a single colour.
// A name the table lacks shows the fallback icon and is logged once. Main thread only.
class SymbolIcon {
public:
    // The colour at the moment of drawing, so an icon follows the appearance.
    using Tint = std::function<QColor()>;

    static bool has(std::string_view name);
    // The compiled-in SVG drawn for `name`: its own, or the fallback.
    static QString resourcePath(std::string_view name);
    static QString fallbackPath();

    // The symbol in `colour`, fitted into `size` logical pixels at `devicePixelRatio`.
    static QPixmap pixmap(std::string_view name, QSize size, const QColor& colour, qreal devicePixelRatio = 1);
    static void paint(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& colour);
    // For buttons and actions; drawn at whatever size they ask, disabled in the quaternary colour.
    static QIcon icon(std::string_view name, Tint tint);
    static QIcon icon(std::string_view name, const QColor& colour);
};

}  // namespace morrowlake
