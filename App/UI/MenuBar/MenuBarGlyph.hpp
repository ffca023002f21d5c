#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include <functional>
#include <string_view>

#include "Core/Presentation/MenuBarGlyphState.hpp"

class QPainter;
class QRectF;
class QSystemTrayIcon;

namespace morrowlake {

// The tray icon of one state: the plain or paused picture while no update waits, drawn as a
// template, else the update glyph of that picture (MenuBarUpdateGlyph). No panel recolours the
// tray's pixmaps, so "template" is ours: the picture's opaque parts in the appearance's primary
// label colour, read at each draw. Main thread only.
struct MenuBarGlyph {
    MenuBarGlyphState state;

    QIcon image() const;
    QString accessibilityLabel() const { return QString::fromStdString(state.accessibilityLabel()); }
    // The picture and, as the tray's tool tip (its title for assistive tools), the label. Set
    // again whenever the state or the appearance changes: the tray keeps the pixmaps it took.
    void show(QSystemTrayIcon& tray) const;

    // The compiled-in picture of an asset ("MenuBarIcon" and its three forms).
    static QString resourcePath(std::string_view asset);
    // The asset as a template image: tinted with the label colour current when it is drawn.
    static QIcon templateImage(std::string_view asset);
    // The asset drawn into `pixels` device pixels with its opaque parts in `colour` and its
    // transparent parts left transparent; all transparent when the asset is missing.
    static QImage tinted(std::string_view asset, QSize pixels, const QColor& colour);
    // The asset tinted with the primary label colour into `rect`; nothing on an inactive painter.
    static void drawTemplate(QPainter& painter, const QRectF& rect, std::string_view asset);
    // An icon that runs `draw` for every pixmap asked of it, into the whole requested size.
    using Drawing = std::function<void(QPainter& painter, const QRectF& rect)>;
    static QIcon drawnIcon(Drawing draw);
};

}  // namespace morrowlake
