#pragma once

#include <QElapsedTimer>
#include <QRect>
#include <QWidget>

#include <optional>

#include "App/Features/MenuBar/MenuBarModel.hpp"
#include "App/UI/MenuBar/MenuBarPopover.hpp"

namespace morrowlake {

class MenuBarPopover;

// The tray icon's window: one frameless top-level panel holding the popover, made once and shown
// again at each opening. Not a popup, which would close at any click outside it, the popover's
// own confirmation included: it hides on Escape, and when the focus goes to a window that is
// neither the panel nor one of its menus and dialogs. Its three shortcuts work while it has the
// keyboard focus.
class MenuBarPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 4;
    static constexpr qreal hoverCardWidth = 280;

    explicit MenuBarPanel(MenuBarPopover::Parts parts, MenuBarModel::Reads reads = MenuBarModel::Reads::live());
    ~MenuBarPanel() override;

    MenuBarPopover* popover() const { return popover_; }

    // Under the tray icon's rectangle, else by the pointer; always inside `available` (global).
    static QRect placement(QSize size, const std::optional<QRect>& tray, QPoint cursor, const QRect& available);
    // Fits the panel to its content, places it and brings it forward with the keyboard focus.
    void showAt(const std::optional<QRect>& tray, QPoint cursor);
    // Whether `window` is the panel or one of its menus and dialogs.
    bool owns(const QWindow* window) const;
    // Hidden a moment ago because the focus left: the tray click that took the focus away is not
    // a new request to open.
    bool justHiddenByFocusLoss() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitToContent();
    void checkFocus();

    MenuBarPopover* popover_;
    QElapsedTimer hiddenByFocusLoss_;
    bool hadFocus_ = false;
};

}  // namespace morrowlake
