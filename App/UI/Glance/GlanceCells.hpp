#pragma once

#include <QRect>
#include <QWidget>

#include <vector>

namespace morrowlake {

// A drawn glance whose cells are child views of their own (each its own hover target and
// accessibility element), each placed on the whole pixels of its drawn cell at every resize. It
// takes any width it is given and the height its `sizeHint` draws.
class GlanceCells : public QWidget {
    Q_OBJECT
public:
    QSize minimumSizeHint() const override;
    // The cells' own views, in the order they were added.
    const std::vector<QWidget*>& cellViews() const { return cells_; }

protected:
    explicit GlanceCells(QWidget* parent);

    void addCell(QWidget* view) { cells_.push_back(view); }
    // Where each of `cellViews` stands now, in order.
    virtual std::vector<QRect> cellGeometries() const = 0;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QWidget*> cells_;
};

}  // namespace morrowlake
