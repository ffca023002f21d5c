#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The toplevel windows a wlroots compositor (sway, Hyprland, labwc, river, Wayfire) lists through
// zwlr_foreign_toplevel_manager_v1, and which of them is activated. The compositor pushes every
// change; a thread of ours waits on the connection and wakes only when it says something, so
// reading the list costs no round trip and idling costs nothing. Plain Linux, nothing of ours.
namespace morrowlake::platform::wayland {

// What the compositor's registry offers that matters here.
struct WaylandGlobals {
    bool wlrForeignToplevelManager = false;  // app ids, titles and the activated state
    bool extForeignToplevelList = false;     // app ids and titles only, no activation state

    bool operator==(const WaylandGlobals&) const = default;
};

// One toplevel as the compositor last described it completely (at its `done`).
struct WaylandToplevel {
    uint64_t id = 0;    // ours, in order of appearance; never reused within a connection
    std::string appID;  // valid UTF-8; empty when the client set none
    std::string title;  // valid UTF-8; empty when the client set none
    bool activated = false;

    bool operator==(const WaylandToplevel&) const = default;
};

// connect() and the destructor are for one caller at a time; the readers and the change
// handler's calls are thread-safe. A connection that breaks is re-opened at the next connect().
class WlrForeignToplevels {
public:
    static constexpr std::chrono::milliseconds defaultReplyTimeout{2000};
    static constexpr std::size_t maximumToplevels = 1024;

    // `display` empty: $WAYLAND_DISPLAY (else "wayland-0"); a name or an absolute socket path.
    explicit WlrForeignToplevels(std::string display = {},
                                 std::chrono::milliseconds replyTimeout = defaultReplyTimeout);
    ~WlrForeignToplevels();
    WlrForeignToplevels(const WlrForeignToplevels&) = delete;
    WlrForeignToplevels& operator=(const WlrForeignToplevels&) = delete;

    // Called on the reader thread whenever the activated toplevel, its app id or its title
    // changed, and when it closed or the connection ended. Set it before connect().
    void setChangeHandler(std::function<void()> handler);

    // Connected (connecting when needed) with the manager bound and the first list received;
    // false without a display, without the protocol, or when the compositor does not answer in
    // time. Never throws.
    bool connect();
    bool isConnected() const;
    // What the compositor advertised at the last connection attempt that reached it.
    WaylandGlobals globals() const;

    // The activated toplevel (the last one activated where several are); none when none is.
    std::optional<WaylandToplevel> activated() const;
    // Every listed toplevel, in order of appearance.
    std::vector<WaylandToplevel> toplevels() const;
    // How many changes the handler was told of on this object.
    uint64_t changes() const;

private:
    struct Connection;
    struct State;

    std::string display_;
    std::chrono::milliseconds replyTimeout_;
    std::shared_ptr<State> state_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace morrowlake::platform::wayland
