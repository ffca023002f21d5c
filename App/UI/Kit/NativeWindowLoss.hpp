#pragma once

#include <QAbstractNativeEventFilter>

namespace morrowlake {

// Top-level windows whose X window another client destroyed (a tool's "close window", which
// destroys rather than asks): each is closed as if its close button had been pressed and its
// dead native window dropped, so the next show makes a new one instead of mapping nothing.
// Main thread only; does nothing on a platform other than xcb.
class NativeWindowLoss final : public QAbstractNativeEventFilter {
public:
    // Watches the application's events from now on; a second call does nothing.
    static void install();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The top-level window whose native window was `id`, closed and made anew on its next show;
    // false when no window of ours still holds that id.
    static bool windowLost(unsigned long id);
};

}  // namespace morrowlake
