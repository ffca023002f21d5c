#include "App/UI/QWindowRefreshWindow.hpp"

#include <QEvent>

namespace morrowlake {

QWindowRefreshWindow* QWindowRefreshWindow::forWindow(QWindow* window) {
    if (window == nullptr) return nullptr;
    if (auto* existing = window->findChild<QWindowRefreshWindow*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new QWindowRefreshWindow(window);
}

QWindowRefreshWindow::QWindowRefreshWindow(QWindow* window) : RefreshWindow(window), window_(window) {
    connect(window, &QWindow::visibleChanged, this, &RefreshWindow::stateChanged);
    connect(window, &QWindow::windowStateChanged, this, &RefreshWindow::stateChanged);
    connect(window, &QWindow::activeChanged, this, &RefreshWindow::stateChanged);
    window->installEventFilter(this);
}

bool QWindowRefreshWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        // The window's exposed state is set before its expose event is delivered.
        if (event->type() == QEvent::Expose) Q_EMIT stateChanged();
        else if (event->type() == QEvent::Close) Q_EMIT willClose();
    }
    return RefreshWindow::eventFilter(watched, event);
}

}  // namespace morrowlake
