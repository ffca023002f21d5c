#include "App/UI/Kit/MaterialPainter.hpp"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "App/UI/Kit/Appearance.hpp"

namespace morrowlake {

namespace {

QColor scaledAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    return colour;
}

// One pass of a box blur along rows (or columns) of an 8-bit alpha image.
void boxBlur(std::vector<int>& alpha, int width, int height, int radius, bool rows) {
    std::vector<int> out(alpha.size());
    int lines = rows ? height : width;
    int length = rows ? width : height;
    auto at = [&](int line, int position) -> int& {
        return rows ? alpha[static_cast<size_t>(line * width + position)] : alpha[static_cast<size_t>(position * width + line)];
    };
    auto put = [&](int line, int position) -> int& {
        return rows ? out[static_cast<size_t>(line * width + position)] : out[static_cast<size_t>(position * width + line)];
    };
    int span = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? at(line, i) : 0;
        for (int position = 0; position < length; ++position) {
            put(line, position) = sum / span;
            int leaving = position - radius;
            int entering = position + radius + 1;
            if (leaving >= 0) sum -= at(line, leaving);
            if (entering < length) sum += at(line, entering);
        }
    }
    alpha.swap(out);
}

// The shadow of a rounded rectangle, blurred by three box passes (close to a Gaussian), as an
// image whose margins hold the spill. Made once per size, radius and pixel ratio.
const QImage& shadowImage(QSize panel, qreal cornerRadius, qreal ratio) {
    using Key = std::tuple<int, int, int, int>;
    static std::map<Key, QImage> cache;
    Key key{panel.width(), panel.height(), static_cast<int>(cornerRadius * 100), static_cast<int>(ratio * 100)};
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    if (cache.size() > 32) cache.clear();

    const int spill = static_cast<int>(std::ceil(MaterialPainter::shadowRadius * ratio));
    const int width = static_cast<int>(std::ceil(panel.width() * ratio)) + 2 * spill;
    const int height = static_cast<int>(std::ceil(panel.height() * ratio)) + 2 * spill;
    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 255));
        painter.drawRoundedRect(QRectF(spill, spill, width - 2 * spill, height - 2 * spill), cornerRadius * ratio,
                                cornerRadius * ratio);
    }
    std::vector<int> alpha(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) alpha[static_cast<size_t>(y * width + x)] = line[x];
    }
    const int pass = std::max(1, spill / 3);
    for (int round = 0; round < 3; ++round) {
        boxBlur(alpha, width, height, pass, true);
        boxBlur(alpha, width, height, pass, false);
    }
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int value = static_cast<int>(alpha[static_cast<size_t>(y * width + x)] * MaterialPainter::shadowOpacity);
            line[x] = qRgba(0, 0, 0, value);
        }
    }
    shadow.setDevicePixelRatio(ratio);
    return cache.emplace(key, std::move(shadow)).first->second;
}

}  // namespace

QMargins MaterialPainter::shadowMargins(const Material& material) {
    if (!material.shadow) return {};
    int spill = static_cast<int>(std::ceil(shadowRadius));
    return QMargins(spill, spill, spill, spill + static_cast<int>(shadowOffset));
}

void MaterialPainter::paint(QPainter& painter, const QRectF& panel, const Material& material, bool translucent) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor window = Appearance::windowBackground();
    const QColor border = scaledAlpha(Appearance::label(Appearance::Label::primary), borderOpacity);
    QPainterPath shape;
    // The 1 px border lies inside the panel's edge.
    QRectF inside = panel.adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(inside, material.cornerRadius, material.cornerRadius);
    if (translucent) {
        if (material.shadow) {
            qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
            const QImage& shadow = shadowImage(panel.size().toSize(), material.cornerRadius, ratio);
            const qreal spill = std::ceil(shadowRadius);
            // Only around the panel: under its see-through fill the shadow would darken it.
            QPainterPath around;
            around.addRect(panel.adjusted(-spill, -spill, spill, spill + shadowOffset));
            painter.setClipPath(around.subtracted(shape));
            painter.drawImage(QPointF(panel.left() - spill, panel.top() - spill + shadowOffset), shadow);
            painter.setClipping(false);
        }
    } else {
        painter.fillRect(panel, window);
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(translucent && !material.opaque ? scaledAlpha(window, fillOpacity) : window);
    painter.drawPath(shape);
    painter.restore();
}

bool MaterialPainter::windowsCanBeTranslucent() {
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform.startsWith("wayland")) return true;
    if (platform != "xcb") return false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && compositorRunning(x11->connection(), 0);
}

bool MaterialPainter::compositorRunning(xcb_connection_t* connection, int screen) {
    if (!connection) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom) return false;
    xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner) return false;
    bool owned = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

void MaterialPainter::showThrough(QAbstractScrollArea* view) {
    view->viewport()->setAutoFillBackground(false);
    QPalette palette = view->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, Qt::transparent);
    view->setPalette(palette);
}

}  // namespace morrowlake
