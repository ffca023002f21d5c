#include "App/Shell/MainWindowOpener.hpp"

#include "App/Shell/WindowPresentation.hpp"

namespace morrowlake {

std::function<void()> MainWindowOpener::opener;
std::function<void()> MainWindowOpener::settingsOpener;
bool MainWindowOpener::pending = false;
std::function<void()> MainWindowOpener::activateApplication;

namespace {
void openAndActivate() {
    WindowPresentation::shared().hasOpenWindow = true;
    WindowPresentation::shared().updatePolicy();
    MainWindowOpener::opener();
    if (MainWindowOpener::activateApplication) MainWindowOpener::activateApplication();
}
}  // namespace

void MainWindowOpener::openMainWindow() {
    if (opener) {
        openAndActivate();
    } else {
        pending = true;
    }
}

void MainWindowOpener::install(std::function<void()> openWindow) {
    opener = std::move(openWindow);
    if (pending && opener) {
        pending = false;
        openAndActivate();
    }
}

void MainWindowOpener::resetForTesting() {
    opener = nullptr;
    settingsOpener = nullptr;
    pending = false;
    activateApplication = nullptr;
}

}  // namespace morrowlake
