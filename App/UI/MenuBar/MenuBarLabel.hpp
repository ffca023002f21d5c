#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

#include "App/UI/MenuBar/MenuBarPopover.hpp"
#include "Core/Presentation/MenuBarGlyphState.hpp"

class QMenu;

namespace morrowlake {

class MenuBarPanel;

// The tray icon: its glyph follows the pause and update state; a click toggles the popover.
class MenuBarLabel : public QObject {
    Q_OBJECT
public:
    // `parts`: what the panel's popover shows, made at the first click.
    MenuBarLabel(MenuBarPopover::Parts parts, std::function<void()> openWindow, QMenu* menu);
    ~MenuBarLabel() override;
    // The label's task: installs the openers and serves a pending request.
    void task();
    bool isAvailable() const;
    // Paused while capture is paused through the capture wiring; an update while the updater
    // holds a reminder.
    MenuBarGlyphState glyphState() const;
    const QSystemTrayIcon& tray() const { return tray_; }
    // A tray click: opens the panel under the icon, or hides it when it shows.
    void togglePopover();
    // Made at the first click, then kept: the glances keep their state between openings.
    MenuBarPanel* panel() const { return panel_.get(); }

private:
    void redraw();

    MenuBarPopover::Parts parts_;
    std::function<void()> openWindow_;
    QSystemTrayIcon tray_;
    std::unique_ptr<MenuBarPanel> panel_;
};

}  // namespace morrowlake
