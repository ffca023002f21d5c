#pragma once

#include "Core/Places/PlaceAppearance.hpp"

#include <QWidget>

#include "App/UI/Kit/Appearance.hpp"

class QPainter;

namespace morrowlake {

// The small icon of a place kind: its symbol at `size` points, centred in a frame `size` + 6
// wide, faint for the summary kinds. Decorative: the row beside it names the place, so it is
// hidden from accessibility.
class PlaceIcon : public QWidget {
    Q_OBJECT
public:
    PlaceIcon(PlaceKind kind, qreal size, QWidget* parent = nullptr);

    PlaceKind kind() const { return kind_; }
    void setKind(PlaceKind kind);
    qreal symbolSize() const { return size_; }

    // Tertiary for the summary kinds (bulk, burst, other, background, hidden), secondary else.
    static Appearance::Label style(PlaceKind kind);
    static qreal frameWidth(qreal size) { return size + 6; }
    // Where a drawn row puts the icon without a widget: the symbol centred in `frame`.
    static void paint(QPainter& painter, const QRectF& frame, PlaceKind kind, qreal size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlaceKind kind_;
    qreal size_;
};

}  // namespace morrowlake
