#include "Collectors/Window/WindowSource.hpp"

#include "Collectors/Framework/CollectorStatus.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace morrowlake {
namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return lower;
}

std::vector<std::string> desktopNames(std::string_view list) {
    std::vector<std::string> names;
    while (!list.empty()) {
        std::size_t end = list.find(':');
        std::string_view name = list.substr(0, end);
        if (!name.empty()) names.push_back(asciiLower(name));
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return names;
}

// The wlroots compositors by the names they put in XDG_CURRENT_DESKTOP, as their users write them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> wlrootsCompositors{{
    {"sway", "sway"},
    {"hyprland", "Hyprland"},
    {"labwc", "labwc"},
    {"river", "river"},
    {"wayfire", "Wayfire"},
    {"wlroots", "wlroots"},
}};

}  // namespace

WindowSource::Session WindowSource::Session::fromEnvironment() {
    return {environmentValue("XDG_SESSION_TYPE"), environmentValue("WAYLAND_DISPLAY"),
            environmentValue("XDG_CURRENT_DESKTOP")};
}

platform::wayland::WaylandGlobals WindowSource::advertised(const std::string& display) {
    platform::wayland::WlrForeignToplevels probe(display, std::chrono::milliseconds(1000));
    probe.connect();
    return probe.globals();
}

WindowSource WindowSource::choose(const Session& session, const Probe& probe) {
    std::string type = asciiLower(session.sessionType);
    bool wayland = type == "wayland" || (type.empty() && !session.waylandDisplay.empty());
    if (!wayland) return {};

    WindowSource source;
    source.waylandDisplay = session.waylandDisplay;
    std::vector<std::string> desktops = desktopNames(session.currentDesktop);
    auto named = [&desktops](std::string_view name) {
        return std::find(desktops.begin(), desktops.end(), name) != desktops.end();
    };
    for (const auto& [key, shown] : wlrootsCompositors) {
        if (named(key)) {
            source.desktop = shown;
            break;
        }
    }
    platform::wayland::WaylandGlobals globals = probe ? probe(session.waylandDisplay) : platform::wayland::WaylandGlobals{};
    if (globals.wlrForeignToplevelManager) {
        source.kind = wlroots;
    } else if (named("kde")) {
        source.kind = kdePlasma;
        source.desktop = "KDE Plasma";
    } else if (named("gnome")) {
        source.kind = gnomeShell;
        source.desktop = "GNOME";
    } else if (globals.extForeignToplevelList) {
        source.kind = withoutActivation;
    } else {
        source.kind = otherWayland;
    }
    if (source.desktop.empty() && !desktops.empty() && source.kind != kdePlasma && source.kind != gnomeShell) {
        // A compositor we do not know by name keeps the name it gave itself.
        std::string_view list = session.currentDesktop;
        source.desktop = std::string(list.substr(0, list.find(':')));
    }
    return source;
}

std::string WindowSource::runningText() const {
    if (kind == gnomeShell) return "Window titles from GNOME Shell";
    if (kind != wlroots && kind != kdePlasma) return {};
    return "Window titles from " + (desktop.empty() ? std::string("the compositor") : desktop);
}

std::string WindowSource::missingText() const {
    std::string compositor = desktop.empty() ? std::string("the compositor") : desktop;
    switch (kind) {
        case x11: return CollectorStatus::windowPermission;
        case wlroots: return "a connection to " + compositor;
        case withoutActivation: return "a compositor that says which window is active (" + compositor + " does not)";
        case kdePlasma: return "KWin's scripting interface on the session bus";
        case gnomeShell: return "the Morrowlake GNOME Shell extension";
        case otherWayland: return "an X11 session or a wlroots compositor such as sway";
    }
    return CollectorStatus::windowPermission;
}

}  // namespace morrowlake
