#include "App/UI/MenuBar/MenuBarUpdateGlyph.hpp"

#include <QPainter>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/MenuBar/MenuBarGlyph.hpp"
#include "Core/Presentation/MenuBarGlyphState.hpp"

namespace morrowlake {

std::map<std::string, QIcon>& MenuBarUpdateGlyph::images() {
    static std::map<std::string, QIcon> images;
    return images;
}

QIcon MenuBarUpdateGlyph::image(const std::string& templateNamed) {
    std::map<std::string, QIcon>& cached = images();
    if (auto found = cached.find(templateNamed); found != cached.end()) return found->second;
    QIcon made = MenuBarGlyph::drawnIcon([templateNamed](QPainter& painter, const QRectF& rect) {
        draw(painter, rect, templateNamed);
    });
    cached.emplace(templateNamed, made);
    return made;
}

bool MenuBarUpdateGlyph::draw(QPainter& painter, const QRectF& rect, std::string_view base) {
    if (!painter.isActive()) return false;
    MenuBarGlyph::drawTemplate(painter, rect, base);
    // The dot's box on the 16-point canvas, top down: x 11.7, y 0, 4.8 by 4.8, so half a
    // point of it lies past the right edge and is cut there.
    const double radius = MenuBarGlyphState::updateDotRadius;
    const auto [centreX, centreY] = MenuBarGlyphState::updateDotCentre;
    const qreal scaleX = rect.width() / canvasPoints, scaleY = rect.height() / canvasPoints;
    const QRectF dot(rect.x() + (centreX - radius) * scaleX, rect.y() + (centreY - radius) * scaleY,
                     2 * radius * scaleX, 2 * radius * scaleY);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Appearance::systemRed());
    painter.drawEllipse(dot);
    painter.restore();
    return true;
}

}  // namespace morrowlake
