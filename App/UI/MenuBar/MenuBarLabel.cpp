#include "App/UI/MenuBar/MenuBarLabel.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Shell/AppTermination.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/MenuBar/MenuBarGlyph.hpp"
#include "App/UI/MenuBar/MenuBarPanel.hpp"
#include "App/UI/MenuBar/MenuBarPopover.hpp"

namespace morrowlake {

MenuBarLabel::MenuBarLabel(MenuBarPopover::Parts parts, std::function<void()> openWindow, QMenu* menu)
    : parts_(std::move(parts)), openWindow_(std::move(openWindow)) {
    tray_.setContextMenu(menu);
    redraw();
    connect(&parts_.tray, &TrayModel::changed, this, [this](TrayModel::Field field) {
        if (field == TrayModel::Field::capture || field == TrayModel::Field::update) redraw();
    });
    // The tray keeps the pixmaps it was given: a new appearance sets the glyph again.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { redraw(); });
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) togglePopover();
        if (reason == QSystemTrayIcon::DoubleClick) {
            static AppDelegate delegate;
            auto* window = QApplication::activeWindow();
            delegate.applicationShouldHandleReopen(window != nullptr && window->isVisible());
        }
    });
    if (isAvailable()) tray_.show();
    // Coming back to the application re-reads permissions and statuses (once the refresh exists).
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState) {});
}

bool MenuBarLabel::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable() && QGuiApplication::platformName() != "offscreen";
}

MenuBarGlyphState MenuBarLabel::glyphState() const {
    return {parts_.tray.capture->isPaused, parts_.tray.update->hasReminder};
}

void MenuBarLabel::redraw() { MenuBarGlyph{glyphState()}.show(tray_); }

MenuBarLabel::~MenuBarLabel() = default;

void MenuBarLabel::togglePopover() {
    if (!panel_) panel_ = std::make_unique<MenuBarPanel>(parts_);
    if (panel_->isVisible()) {
        panel_->popover()->presentation().dismiss();
        return;
    }
    // The click on the icon took the focus from the panel, which hid it: that was the closing.
    if (panel_->justHiddenByFocusLoss()) return;
    const QRect area = tray_.geometry();
    panel_->showAt(area.isValid() && !area.isEmpty() ? std::optional<QRect>(area) : std::nullopt, QCursor::pos());
}

void MenuBarLabel::task() {
    MainWindowOpener::install(openWindow_);
    // A route of its own: the window's start no longer restores the remembered section over it.
    MainWindowOpener::settingsOpener = [this] {
        parts_.navigator.hasExplicitRoute = true;
        parts_.navigator.section = MainWindowSection::settings;
        MainWindowOpener::openMainWindow();
    };
}

}  // namespace morrowlake
