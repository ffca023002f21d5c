#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

#include "App/Model/AppModel.hpp"
#include "App/Shell/AppTermination.hpp"
#include "Core/Presentation/MenuBarGlyphState.hpp"

class QMenu;
class QWidget;

namespace morrowlake {

class MenuBarPanel;

// Reports the window that hosts a view once it is shown in one.
class WindowReader : public QObject {
    Q_OBJECT
public:
    WindowReader(QWidget* view, std::function<void(QWidget*)> onWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* view_;
    std::function<void(QWidget*)> onWindow_;
};

// The popover's handle to close itself: hides the panel it lives in.
class MenuBarPresentation {
public:
    QPointer<QWidget> window;
    bool usesStatusItem = false;
    void dismiss();
};

// The four commands and Quit, shared by the tray menu and the window's menu bar.
class MorrowlakeCommands : public QObject {
    Q_OBJECT
public:
    explicit MorrowlakeCommands(AppModel& model);
    void addTo(QMenu* menu);

private:
    AppModel& model_;
};

// The tray icon: its glyph follows the pause and update state; a click toggles the popover.
class MenuBarLabel : public QObject {
    Q_OBJECT
public:
    MenuBarLabel(AppModel& model, std::function<void()> openWindow, QMenu* menu);
    ~MenuBarLabel() override;
    // The label's task: installs the openers and serves a pending request.
    void task();
    bool isAvailable() const;
    // Paused while the capture wiring says so (never without one); an update while the
    // updater holds a reminder.
    MenuBarGlyphState glyphState() const;
    const QSystemTrayIcon& tray() const { return tray_; }
    // A tray click: opens the panel under the icon, or hides it when it shows.
    void togglePopover();
    // Made at the first click, then kept: the glances keep their state between openings.
    MenuBarPanel* panel() const { return panel_.get(); }

private:
    void redraw();
    void followCaptureWiring();

    AppModel& model_;
    std::function<void()> openWindow_;
    QSystemTrayIcon tray_;
    QMetaObject::Connection wiringChanges_;
    std::unique_ptr<MenuBarPanel> panel_;
};

// The application value: claims the instance, builds the model and the two scenes.
class MorrowlakeApp {
public:
    MorrowlakeApp(int argc, char** argv);
    ~MorrowlakeApp();
    bool opensMainWindow = false;

private:
    void openMainWindowScene();

    AppDelegate appDelegate;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QMainWindow> mainWindow_;
    std::unique_ptr<MorrowlakeCommands> commands_;
    std::unique_ptr<MenuBarLabel> label_;
};

}  // namespace morrowlake
