#include "App/UI/MenuBar/MenuBarPanel.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "App/UI/Kit/AnchoredPopover.hpp"
#include "App/UI/Kit/MaterialPainter.hpp"
#include "App/UI/MenuBar/MenuBarPopover.hpp"
#include "App/UI/Support/HoverDetails.hpp"

namespace morrowlake {
namespace {

constexpr int focusLossGraceMilliseconds = 300;
constexpr const char* reactivates = "morrowlake-reactivates-panel";
constexpr const char* chose = "morrowlake-menu-chose";
constexpr const char* watchedMenu = "morrowlake-menu-watched";

bool isInside(const QWidget* widget, const QWidget* panel) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (at == panel) return true;
    }
    return false;
}

}  // namespace

MenuBarPanel::MenuBarPanel(MenuBarPopover::Parts parts, MenuBarModel::Reads reads)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("menu-bar-panel");
    setWindowTitle("Morrowlake");
    if (MaterialPainter::windowsCanBeTranslucent()) setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    popover_ = new MenuBarPopover(std::move(parts), true, this, std::move(reads));
    layout->addWidget(popover_);
    hoverDetailsSurface(popover_, hoverCardWidth);
    popover_->installEventFilter(this);

    auto shortcut = [this](QKeySequence keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { popover_->openMainWindow(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { popover_->openSettings(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { popover_->quit(); });

    // Deferred: while one of the panel's menus closes, the focus passes through nothing.
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { checkFocus(); }); });
    fitToContent();
}

MenuBarPanel::~MenuBarPanel() = default;

QRect MenuBarPanel::placement(QSize size, const std::optional<QRect>& tray, QPoint cursor, const QRect& available) {
    const QRect anchor = tray && tray->isValid() && !tray->isEmpty() ? *tray : QRect(cursor, QSize(1, 1));
    return AnchoredPopover::placement(size, anchor, available, gap);
}

void MenuBarPanel::showAt(const std::optional<QRect>& tray, QPoint cursor) {
    fitToContent();
    const QPoint probe = tray && tray->isValid() && !tray->isEmpty() ? tray->center() : cursor;
    QScreen* screen = QGuiApplication::screenAt(probe);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    setGeometry(placement(size(), tray, cursor, available));
    hiddenByFocusLoss_.invalidate();
    hadFocus_ = false;
    show();
    raise();
    activateWindow();
}

bool MenuBarPanel::owns(const QWindow* window) const {
    if (!window) return false;
    for (const QWindow* at = window; at; at = at->transientParent()) {
        if (at == windowHandle()) return true;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window) return isInside(top, this);
    }
    return false;
}

bool MenuBarPanel::justHiddenByFocusLoss() const {
    return hiddenByFocusLoss_.isValid() && hiddenByFocusLoss_.elapsed() < focusLossGraceMilliseconds;
}

void MenuBarPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MenuBarPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popover_ && event->type() == QEvent::LayoutRequest) {
        QTimer::singleShot(0, this, [this] { fitToContent(); });
    } else if (watched != popover_ && event->type() == QEvent::Hide) {
        watched->removeEventFilter(this);
        // A dialog is closed from inside it, and a chosen item was chosen inside, so the focus
        // was ours: it returns to the panel, as a window manager gives it back to the parent,
        // and the activation's own focus change looks again. A menu closed otherwise leaves the
        // panel only if the focus went elsewhere.
        QPointer<QObject> closed = watched;
        QTimer::singleShot(0, this, [this, closed] {
            const bool inside = closed && (closed->property(reactivates).toBool() || closed->property(chose).toBool());
            if (closed) closed->setProperty(chose, false);
            if (!inside) {
                checkFocus();
            } else if (isVisible()) {
                activateWindow();
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}

void MenuBarPanel::fitToContent() {
    const int height = popover_->heightForWidth(MenuBarPopover::panelWidth);
    resize(MenuBarPopover::panelWidth, height > 0 ? height : popover_->sizeHint().height());
}

void MenuBarPanel::checkFocus() {
    if (!isVisible()) return;
    // The panel stays while its own menu or dialog is open, and looks again once that closes.
    if (QWidget* menu = QApplication::activePopupWidget(); menu && isInside(menu, this)) {
        // A menu hides before its chosen item runs: the choice is remembered for the hiding's
        // deferred look.
        if (auto* items = qobject_cast<QMenu*>(menu); items && !items->property(watchedMenu).toBool()) {
            items->setProperty(watchedMenu, true);
            connect(items, &QMenu::triggered, this, [items] { items->setProperty(chose, true); });
        }
        menu->installEventFilter(this);
        return;
    }
    if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog != this && isInside(dialog, this)) {
        dialog->setProperty(reactivates, true);
        dialog->installEventFilter(this);
        return;
    }
    if (owns(QGuiApplication::focusWindow())) {
        hadFocus_ = true;
        return;
    }
    // Only a focus the panel had can leave it: without a window manager it may never get one.
    if (!hadFocus_) return;
    hide();
    hiddenByFocusLoss_.start();
}

}  // namespace morrowlake
