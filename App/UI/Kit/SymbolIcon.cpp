#include "App/UI/Kit/SymbolIcon.hpp"

#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/KitResources.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

QString symbolPath(std::string_view name) {
    return QStringLiteral(":/symbols/") + qtText(name) +
           QStringLiteral(".svg");
}

// Each unknown name once, however often a view draws it.
void reportUnknown(std::string_view name) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    std::lock_guard lock(mutex);
    if (reported.contains(name)) return;
    reported.emplace(name);
    Log::app().error("No icon for the symbol %{public}s; showing the fallback", {name});
}

// Some symbolic icons are drawn faint throughout (an empty radio circle); the symbol takes its
// strength from its colour, so the strongest part is made opaque. Two-tone icons keep their tones.
void strengthen(QImage& image) {
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, qAlpha(line[x]));
    }
    if (strongest == 0 || strongest == 255) return;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            int alpha = std::min(255, qAlpha(line[x]) * 255 / strongest);
            line[x] = qRgba(0, 0, 0, alpha);
        }
    }
}

QImage render(const QString& path, QSize pixels, const QColor& colour) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QSizeF box = renderer.viewBoxF().size();
    if (box.isEmpty()) box = QSizeF(16, 16);
    QSizeF fitted = box.scaled(QSizeF(pixels), Qt::KeepAspectRatio);
    QRectF target(QPointF((pixels.width() - fitted.width()) / 2, (pixels.height() - fitted.height()) / 2), fitted);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, target);
    }
    strengthen(image);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    return image;
}

class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(std::string name, SymbolIcon::Tint tint) : name_(std::move(name)), tint_(std::move(tint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        SymbolIcon::paint(*painter, rect, name_, colour(mode));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return SymbolIcon::pixmap(name_, size, colour(mode));
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        return SymbolIcon::pixmap(name_, size, colour(mode), scale);
    }
    QIconEngine* clone() const override { return new SymbolIconEngine(name_, tint_); }

private:
    QColor colour(QIcon::Mode mode) const {
        if (mode == QIcon::Disabled) return Appearance::label(Appearance::Label::quaternary);
        return tint_ ? tint_() : Appearance::label(Appearance::Label::primary);
    }

    std::string name_;
    SymbolIcon::Tint tint_;
};

}  // namespace

bool SymbolIcon::has(std::string_view name) {
    loadKitResources();
    return !name.empty() && QFile::exists(symbolPath(name));
}

QString SymbolIcon::fallbackPath() { return QStringLiteral(":/symbol-fallback.svg"); }

QString SymbolIcon::resourcePath(std::string_view name) {
    if (has(name)) return symbolPath(name);
    reportUnknown(name);
    return fallbackPath();
}

QPixmap SymbolIcon::pixmap(std::string_view name, QSize size, const QColor& colour, qreal devicePixelRatio) {
    if (size.isEmpty()) return {};
    QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    QString path = resourcePath(name);
    QString key = QStringLiteral("symbol:%1:%2x%3:%4").arg(path).arg(pixels.width()).arg(pixels.height()).arg(colour.rgba(), 8, 16);
    QPixmap cached;
    if (!QPixmapCache::find(key, &cached)) {
        cached = QPixmap::fromImage(render(path, pixels, colour));
        QPixmapCache::insert(key, cached);
    }
    cached.setDevicePixelRatio(devicePixelRatio);
    return cached;
}

void SymbolIcon::paint(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& colour) {
    qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    QPixmap image = pixmap(name, rect.size().toSize(), colour, ratio);
    painter.drawPixmap(rect.topLeft(), image);
}

QIcon SymbolIcon::icon(std::string_view name, Tint tint) { return QIcon(new SymbolIconEngine(std::string(name), std::move(tint))); }

QIcon SymbolIcon::icon(std::string_view name, const QColor& colour) {
    return icon(name, [colour] { return colour; });
}

}  // namespace morrowlake
