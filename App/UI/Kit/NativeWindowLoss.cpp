#include "App/UI/Kit/NativeWindowLoss.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include "App/Shell/MainThread.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

void NativeWindowLoss::install() {
    static NativeWindowLoss* installed = nullptr;
    if (installed || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    installed = new NativeWindowLoss;
    qApp->installNativeEventFilter(installed);
}

bool NativeWindowLoss::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    // The notice a window gets of its own end; those of its children are the toolkit's.
    if (destroyed->event != destroyed->window) return false;
    // After the toolkit has seen the event too.
    MainThread::post([id = destroyed->window] { windowLost(id); });
    return false;
}

bool NativeWindowLoss::windowLost(unsigned long id) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A window the toolkit destroyed itself no longer holds the id.
        if (!window->testAttribute(Qt::WA_WState_Created) || window->internalWinId() != id) continue;
        Log::app().notice("Another program destroyed the window %{public}s; it is closed",
                          {window->objectName().toStdString()});
        window->close();
        if (QWindow* handle = window->windowHandle()) handle->destroy();
        return true;
    }
    return false;
}

}  // namespace morrowlake
