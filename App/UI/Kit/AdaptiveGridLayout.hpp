#pragma once

#include <QLayout>
#include <QList>

#include <vector>

namespace morrowlake {

// As many columns of at least `minimumColumnWidth` as the width allows (one at least), sharing
// it equally; items fill the columns row by row, each at the top of its row.
class AdaptiveGridLayout : public QLayout {
    Q_OBJECT
public:
    AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    static int columns(int width, int minimumColumnWidth, int spacing);
    // The equal width each of those columns gets.
    static int columnWidth(int width, int minimumColumnWidth, int spacing);
    int columns(int width) const { return columns(width, minimumColumnWidth_, columnSpacing_); }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QRect> frames(int width) const;

    QList<QLayoutItem*> items_;
    int minimumColumnWidth_;
    int columnSpacing_;
    int rowSpacing_;
};

}  // namespace morrowlake
