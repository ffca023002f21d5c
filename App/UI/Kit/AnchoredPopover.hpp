#pragma once

#include <QRect>
#include <QWidget>

#include <vector>

#include "App/UI/Kit/MaterialPainter.hpp"

namespace morrowlake {

// A popover placed against a view: a frameless popup below the view's global rectangle, above it
// when there is no room below, kept on the screen and inside its window where it fits there. Its
// panel is opaque (nothing behind it is blurred, so nothing may show through), and its content
// has the keyboard focus once it opens. A click outside or Escape closes it and `closed` tells the
// owner. It is a child of the window it belongs to, so the snapshot writer can draw it into that
// window's image.
class AnchoredPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 6;

    AnchoredPopover(QWidget* window, QWidget* content, Material material = {.cornerRadius = 10, .shadow = true});

    // Shows the popover against `anchor`, a rectangle in global coordinates.
    void showAgainst(const QRect& anchor);
    void showAgainst(const QWidget* view);

    // Where a panel of `size` goes against `anchor` on a screen whose usable area is `screen`
    // (all global): centred under the anchor, else above it, else on the side with more room;
    // then moved inside the screen.
    static QRect placement(QSize size, const QRect& anchor, const QRect& screen, int spacing = gap);
    // Where a panel of `size` may go: the part of the screen's usable area that its window covers
    // when the panel fits there (so the window's own image shows it whole), else the screen's.
    static QRect placementArea(QSize size, const QRect& window, const QRect& screen);

    // The popovers of `window` now on screen, oldest first.
    static std::vector<AnchoredPopover*> visiblePopups(const QWidget* window);

    // The panel's rectangle inside the popup (the rest is shadow).
    QRect panelRect() const;

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* content_;
    Material material_;
    bool translucent_;
};

}  // namespace morrowlake
