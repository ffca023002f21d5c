#include "App/Shell/WindowPresentation.hpp"

#include <QEvent>

#include "App/Shell/MainThread.hpp"

namespace morrowlake {

WindowPresentation& WindowPresentation::shared() {
    static WindowPresentation* instance = new WindowPresentation;
    return *instance;
}

void WindowPresentation::registerWindow(QObject* window) {
    if (window == nullptr) return;
    if (window != mainWindow.data()) {
        if (mainWindow) mainWindow->removeEventFilter(this);
        mainWindow = window;
        window->installEventFilter(this);
    }
    hasOpenWindow = true;
    updatePolicy();
}

void WindowPresentation::updatePolicy() {
    ActivationPolicy wanted = (alwaysShowDockIcon || hasOpenWindow) ? ActivationPolicy::regular
                                                                    : ActivationPolicy::accessory;
    if (wanted == policy_) return;
    policy_ = wanted;
    if (applyPolicy) applyPolicy(wanted);
    if (wanted == ActivationPolicy::accessory) {
        if (showBadge) showBadge(std::nullopt);
        return;
    }
    applyDockBadge();
    // The taskbar entry may appear a moment later; show the badge again then.
    QPointer<WindowPresentation> self(this);
    MainThread::after(std::chrono::milliseconds(500), [self] {
        if (self) self->applyDockBadge();
    });
}

void WindowPresentation::applyDockBadge() {
    if (policy_ != ActivationPolicy::regular || !showBadge) return;
    showBadge(std::nullopt);
    showBadge(dockBadge);
}

bool WindowPresentation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainWindow.data()) {
        if (event->type() == QEvent::Close) closing();
        else if (event->type() == QEvent::WindowActivate) opened();
    }
    return QObject::eventFilter(watched, event);
}

void WindowPresentation::opened() {
    hasOpenWindow = true;
    updatePolicy();
}

void WindowPresentation::closing() {
    hasOpenWindow = false;
    QPointer<WindowPresentation> self(this);
    MainThread::post([self] {
        if (self) self->updatePolicy();
    });
}

void WindowPresentation::resetForTesting() {
    if (mainWindow) mainWindow->removeEventFilter(this);
    mainWindow = nullptr;
    hasOpenWindow = false;
    alwaysShowDockIcon = false;
    dockBadge.reset();
    showBadge = nullptr;
    applyPolicy = nullptr;
    policy_ = ActivationPolicy::accessory;
}

}  // namespace morrowlake
