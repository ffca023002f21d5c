#include "App/UI/MenuBar/MenuBarPresentation.hpp"

#include <QEvent>

namespace morrowlake {

WindowReader::WindowReader(QWidget* view, std::function<void(QWidget*)> onWindow)
    : QObject(view), view_(view), onWindow_(std::move(onWindow)) {
    view->installEventFilter(this);
}

bool WindowReader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Show && onWindow_) {
        if (QWidget* window = view_->window()) onWindow_(window);
    }
    return QObject::eventFilter(watched, event);
}

void MenuBarPresentation::dismiss() {
    if (window) window->hide();
}

}  // namespace morrowlake
