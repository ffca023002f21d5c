#pragma once

#include <QObject>
#include <QRectF>

class QPainter;
class QWidget;

namespace morrowlake {

// The popover rows' hover fill: a faint rounded rectangle behind the content while the pointer is
// over it, with no animation and no delay. It lives on the view it watches.
class HoverHighlight : public QObject {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 6;
    static constexpr qreal opacity = 0.08;

    // The highlight of `view`, made on first use.
    static HoverHighlight* apply(QWidget* view);
    static HoverHighlight* of(const QWidget* view);

    bool isHovering() const { return isHovering_; }
    // The fill for the current state (nothing while the pointer is away).
    void paint(QPainter& painter, const QRectF& rect) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HoverHighlight(QWidget* view);
    void setHovering(bool value);

    QWidget* view_;
    bool isHovering_ = false;
};

}  // namespace morrowlake
