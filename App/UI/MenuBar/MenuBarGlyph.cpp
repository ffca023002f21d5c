#include "App/UI/MenuBar/MenuBarGlyph.hpp"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

#include <cmath>
#include <string>
#include <utility>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/KitResources.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/MenuBar/MenuBarUpdateGlyph.hpp"

namespace morrowlake {

namespace {

// Draws its picture afresh for every pixmap, so each one has the colours of that moment.
class DrawnGlyphEngine final : public QIconEngine {
public:
    explicit DrawnGlyphEngine(MenuBarGlyph::Drawing draw) : draw_(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        if (painter) draw_(*painter, QRectF(rect));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1);
    }
    // `size` is in device pixels here, as QIcon asks for a scaled pixmap.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        if (size.isEmpty()) return {};
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (scale > 0) image.setDevicePixelRatio(scale);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            draw_(painter, QRectF(QPointF(0, 0), QSizeF(size) / image.devicePixelRatio()));
        }
        return QPixmap::fromImage(std::move(image));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new DrawnGlyphEngine(draw_); }
    QString key() const override { return QStringLiteral("MenuBarGlyph"); }

private:
    MenuBarGlyph::Drawing draw_;
};

}  // namespace

QString MenuBarGlyph::resourcePath(std::string_view asset) {
    loadKitResources();
    return QStringLiteral(":/menubar/") + qtText(asset) +
           QStringLiteral(".svg");
}

QImage MenuBarGlyph::tinted(std::string_view asset, QSize pixels, const QColor& colour) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (pixels.isEmpty()) return image;
    QSvgRenderer renderer(resourcePath(asset));
    if (!renderer.isValid()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    return image;
}

QIcon MenuBarGlyph::drawnIcon(Drawing draw) { return QIcon(new DrawnGlyphEngine(std::move(draw))); }

void MenuBarGlyph::drawTemplate(QPainter& painter, const QRectF& rect, std::string_view asset) {
    if (!painter.isActive() || rect.isEmpty()) return;
    // Tinted at the device's pixels, so the picture does not blur where the painter scales.
    const qreal scale = painter.device()->devicePixelRatioF() * std::sqrt(std::abs(painter.transform().determinant()));
    const QSize pixels = (rect.size() * scale).toSize();
    painter.drawImage(rect, tinted(asset, pixels, Appearance::label(Appearance::Label::primary)));
}

QIcon MenuBarGlyph::templateImage(std::string_view asset) {
    return drawnIcon([name = std::string(asset)](QPainter& painter, const QRectF& rect) {
        drawTemplate(painter, rect, name);
    });
}

QIcon MenuBarGlyph::image() const {
    const std::string asset = state.assetName();
    if (state.hasUpdate) return MenuBarUpdateGlyph::image(asset);
    return templateImage(asset);
}

void MenuBarGlyph::show(QSystemTrayIcon& tray) const {
    tray.setIcon(image());
    tray.setToolTip(accessibilityLabel());
}

}  // namespace morrowlake
