#pragma once

#include "Platform/Linux/Wayland/WlrForeignToplevels.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace morrowlake {

// Where the window provider learns which window is in front, chosen once from the login session:
// an X11 session reads the X display as ever; a Wayland session asks its compositor (or KWin's
// scripting, or our GNOME Shell extension), because an X11 client there sees XWayland's windows
// only, which must never pass for working capture.
struct WindowSource {
    enum Kind : uint8_t {
        x11,               // _NET_ACTIVE_WINDOW of the X display
        wlroots,           // zwlr_foreign_toplevel_manager_v1
        withoutActivation, // only ext_foreign_toplevel_list_v1: titles, but not which one is active
        kdePlasma,         // KWin, through a script of ours loaded over D-Bus
        gnomeShell,        // GNOME Shell, through our extension on the session bus
        otherWayland,      // a compositor offering neither
    };

    // What the session says about itself, as its environment does.
    struct Session {
        std::string sessionType;     // XDG_SESSION_TYPE
        std::string waylandDisplay;  // WAYLAND_DISPLAY
        std::string currentDesktop;  // XDG_CURRENT_DESKTOP, ":"-separated
        static Session fromEnvironment();
    };
    // What a Wayland compositor advertises; given the display to ask (empty: $WAYLAND_DISPLAY).
    using Probe = std::function<platform::wayland::WaylandGlobals(const std::string& display)>;

    Kind kind = x11;
    std::string desktop;         // the name the person knows the desktop by ("sway", "KDE Plasma")
    std::string waylandDisplay;  // where a Wayland source connects

    // x11 for an X11 session, and for one that names no type and no Wayland display (as today);
    // otherwise by what the compositor advertises, then by the desktop's name.
    static WindowSource choose(const Session& session, const Probe& probe);
    // The compositor's registry, asked once with a short time-out.
    static platform::wayland::WaylandGlobals advertised(const std::string& display);

    bool isWayland() const { return kind != x11; }
    // The running collector's status text: "Window titles from sway"; empty for X11.
    std::string runningText() const;
    // What is missing when windows cannot be read, as the collector's missing-permission text
    // (shown after "needs "): "Accessibility" for X11 as ever.
    std::string missingText() const;

    bool operator==(const WindowSource&) const = default;
};

}  // namespace morrowlake
