#include "App/UI/Kit/AdaptiveGridLayout.hpp"

#include <algorithm>

#include "App/UI/Kit/FirstFitLayout.hpp"

namespace morrowlake {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent)
    : QLayout(parent), minimumColumnWidth_(minimumColumnWidth), columnSpacing_(columnSpacing), rowSpacing_(rowSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

int AdaptiveGridLayout::columns(int width, int minimumColumnWidth, int spacing) {
    return std::max(1, (width + spacing) / std::max(1, minimumColumnWidth + spacing));
}

int AdaptiveGridLayout::columnWidth(int width, int minimumColumnWidth, int spacing) {
    const int count = columns(width, minimumColumnWidth, spacing);
    return std::max(0, (width - spacing * (count - 1)) / count);
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

std::vector<QRect> AdaptiveGridLayout::frames(int width) const {
    std::vector<QRect> result;
    const int count = columns(width);
    const int columnWidth = AdaptiveGridLayout::columnWidth(width, minimumColumnWidth_, columnSpacing_);
    int y = 0;
    int rowHeight = 0;
    int index = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            result.emplace_back();
            continue;
        }
        const int place = index % count;
        if (place == 0 && index > 0) {
            y += rowHeight + rowSpacing_;
            rowHeight = 0;
        }
        const int height = layoutItemHeight(item, columnWidth);
        result.emplace_back(place * (columnWidth + columnSpacing_), y, columnWidth, height);
        rowHeight = std::max(rowHeight, height);
        ++index;
    }
    return result;
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    int bottom = 0;
    for (const QRect& frame : frames(width)) {
        if (!frame.isNull()) bottom = std::max(bottom, frame.bottom() + 1);
    }
    return bottom;
}

QSize AdaptiveGridLayout::sizeHint() const { return {minimumColumnWidth_, heightForWidth(minimumColumnWidth_)}; }

QSize AdaptiveGridLayout::minimumSize() const { return {0, 0}; }

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const std::vector<QRect> placed = frames(rect.width());
    for (int index = 0; index < items_.size(); ++index) {
        if (!items_[index]->isEmpty()) items_[index]->setGeometry(placed[size_t(index)].translated(rect.topLeft()));
    }
}

}  // namespace morrowlake
