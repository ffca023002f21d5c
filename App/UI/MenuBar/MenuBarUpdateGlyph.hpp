#pragma once

#include <QIcon>

#include <map>
#include <string>
#include <string_view>

class QPainter;
class QRectF;

namespace morrowlake {

// The tray picture with the update dot: the base asset tinted like a template, then a red dot at
// the upper right of the 16-point canvas. Each image is an icon engine that draws afresh every
// time it is asked, so it follows the appearance; one image per asset name, kept for the whole
// process. Main thread only.
class MenuBarUpdateGlyph {
public:
    MenuBarUpdateGlyph() = delete;

    static constexpr double canvasPoints = 16;

    // The image for `templateNamed`, made on first use and served from the cache after.
    static QIcon image(const std::string& templateNamed);
    static const std::map<std::string, QIcon>& cache() { return images(); }

    // The drawing routine: the base in the primary label colour (source-in), then the dot in the
    // system red, cut at the canvas's edge. False, drawing nothing, without an active painter.
    static bool draw(QPainter& painter, const QRectF& rect, std::string_view base);

private:
    static std::map<std::string, QIcon>& images();
};

}  // namespace morrowlake
