#pragma once

#include <QLayout>
#include <QList>

#include <vector>

namespace morrowlake {

// The height `item` takes at `width`: its height for that width where it has one, else its hint's.
inline int layoutItemHeight(QLayoutItem* item, int width) {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

// The first of two arrangements that fits the width offered: the parts side by side, top
// aligned and sharing the width equally, while every part gets its minimum width; else stacked
// at the leading edge, each across the full width. The parts keep their order in both.
class FirstFitLayout : public QLayout {
    Q_OBJECT
public:
    // `minimumPartWidth` holds side by side only; a part's own minimum width counts too.
    FirstFitLayout(int minimumPartWidth, int sideBySideSpacing, int stackedSpacing, QWidget* parent = nullptr);
    ~FirstFitLayout() override;

    // Whether parts of these minimum widths fit side by side, `spacing` apart, in `width`.
    static bool fitsSideBySide(int width, const std::vector<int>& minimumWidths, int spacing);
    bool fitsSideBySide(int width) const;
    // As last laid out.
    bool isSideBySide() const { return sideBySide_; }

    int minimumPartWidth() const { return minimumPartWidth_; }
    int sideBySideSpacing() const { return sideBySideSpacing_; }
    int stackedSpacing() const { return stackedSpacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // The shown parts (a hidden widget takes no place).
    std::vector<QLayoutItem*> shown() const;
    std::vector<int> minimumWidths(const std::vector<QLayoutItem*>& parts) const;
    // Each part's rectangle at `width` (inside the margins), from the origin.
    std::vector<QRect> frames(int width, const std::vector<QLayoutItem*>& parts, bool& sideBySide) const;

    QList<QLayoutItem*> items_;
    int minimumPartWidth_;
    int sideBySideSpacing_;
    int stackedSpacing_;
    bool sideBySide_ = false;
};

}  // namespace morrowlake
