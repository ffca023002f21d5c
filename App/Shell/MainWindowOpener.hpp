#pragma once

#include <functional>

namespace morrowlake {

// Every request to open the main window goes through here (commands, settings, onboarding, a
// second copy's reopen). Main thread only.
struct MainWindowOpener {
    static std::function<void()> opener;
    static std::function<void()> settingsOpener;
    static bool pending;
    // Brings the application to the front; set by the window side.
    static std::function<void()> activateApplication;

    // The opening routine: open now when the opener exists, else remember the request.
    static void openMainWindow();
    // Installs the opener and serves a request made before it existed, once.
    static void install(std::function<void()> openWindow);

    static void resetForTesting();
};

}  // namespace morrowlake
