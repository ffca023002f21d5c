#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

#include "Core/Presentation/MenuBarGlyphState.hpp"

class QMenu;

namespace morrowlake {

class AppModel;
class MenuBarPanel;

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

}  // namespace morrowlake
