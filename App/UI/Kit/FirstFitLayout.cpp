#include "App/UI/Kit/FirstFitLayout.hpp"

#include <QWidget>

#include <algorithm>

namespace morrowlake {

FirstFitLayout::FirstFitLayout(int minimumPartWidth, int sideBySideSpacing, int stackedSpacing, QWidget* parent)
    : QLayout(parent),
      minimumPartWidth_(minimumPartWidth),
      sideBySideSpacing_(sideBySideSpacing),
      stackedSpacing_(stackedSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FirstFitLayout::~FirstFitLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

bool FirstFitLayout::fitsSideBySide(int width, const std::vector<int>& minimumWidths, int spacing) {
    if (minimumWidths.empty()) return true;
    int needed = spacing * static_cast<int>(minimumWidths.size() - 1);
    for (int minimum : minimumWidths) needed += minimum;
    return width >= needed;
}

bool FirstFitLayout::fitsSideBySide(int width) const {
    const QMargins margins = contentsMargins();
    return fitsSideBySide(width - margins.left() - margins.right(), minimumWidths(shown()), sideBySideSpacing_);
}

void FirstFitLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int FirstFitLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FirstFitLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FirstFitLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

std::vector<QLayoutItem*> FirstFitLayout::shown() const {
    std::vector<QLayoutItem*> parts;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) parts.push_back(item);
    }
    return parts;
}

std::vector<int> FirstFitLayout::minimumWidths(const std::vector<QLayoutItem*>& parts) const {
    std::vector<int> widths;
    for (QLayoutItem* item : parts) widths.push_back(std::max(minimumPartWidth_, item->minimumSize().width()));
    return widths;
}

std::vector<QRect> FirstFitLayout::frames(int width, const std::vector<QLayoutItem*>& parts, bool& sideBySide) const {
    std::vector<QRect> result;
    sideBySide = fitsSideBySide(width, minimumWidths(parts), sideBySideSpacing_);
    const int count = static_cast<int>(parts.size());
    if (count == 0) return result;
    if (sideBySide) {
        // Equal shares; the pixels left over go to the first parts, one each.
        const int available = width - sideBySideSpacing_ * (count - 1);
        const int share = available / count;
        int extra = available - share * count;
        int x = 0;
        for (QLayoutItem* item : parts) {
            const int partWidth = share + (extra-- > 0 ? 1 : 0);
            result.emplace_back(x, 0, partWidth, layoutItemHeight(item, partWidth));
            x += partWidth + sideBySideSpacing_;
        }
        return result;
    }
    int y = 0;
    for (QLayoutItem* item : parts) {
        const int partWidth = std::min(width, item->maximumSize().width());
        const int height = layoutItemHeight(item, partWidth);
        result.emplace_back(0, y, partWidth, height);
        y += height + stackedSpacing_;
    }
    return result;
}

int FirstFitLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    bool sideBySide = false;
    int bottom = 0;
    for (const QRect& frame : frames(width - margins.left() - margins.right(), shown(), sideBySide)) {
        bottom = std::max(bottom, frame.bottom() + 1);
    }
    return bottom + margins.top() + margins.bottom();
}

QSize FirstFitLayout::sizeHint() const {
    // Side by side at each part's preferred width, when that is wider than its minimum.
    const std::vector<QLayoutItem*> parts = shown();
    const QMargins margins = contentsMargins();
    int width = parts.empty() ? 0 : sideBySideSpacing_ * static_cast<int>(parts.size() - 1);
    for (QLayoutItem* item : parts) {
        width += std::max({minimumPartWidth_, item->minimumSize().width(), item->sizeHint().width()});
    }
    width += margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize FirstFitLayout::minimumSize() const {
    // Stacked, every part at its own minimum.
    const QMargins margins = contentsMargins();
    int width = 0;
    for (QLayoutItem* item : shown()) width = std::max(width, item->minimumSize().width());
    width += margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

Qt::Orientations FirstFitLayout::expandingDirections() const { return Qt::Horizontal; }

void FirstFitLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const std::vector<QLayoutItem*> parts = shown();
    const std::vector<QRect> placed = frames(inner.width(), parts, sideBySide_);
    for (size_t index = 0; index < parts.size(); ++index) {
        parts[index]->setGeometry(placed[index].translated(inner.topLeft()));
    }
}

}  // namespace morrowlake
