#include "Collectors/Window/WindowSource.hpp"

#include "Support/SwayServer.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using platform::wayland::WaylandGlobals;

TEST(WindowSourceTest, TheSessionAndWhatTheCompositorAdvertisesChooseTheSource) {
    const WaylandGlobals wlr{true, false};
    const WaylandGlobals both{true, true};
    const WaylandGlobals extOnly{false, true};
    const WaylandGlobals none{};
    struct Case {
        WindowSource::Session session;
        WaylandGlobals advertised;
        WindowSource::Kind kind;
        std::string desktop;
        std::string running;
        std::string missing;
    };
    const Case cases[] = {
        // X11 keeps today's source, even where a Wayland display is named too.
        {{"x11", "wayland-0", "sway"}, wlr, WindowSource::x11, "", "", "Accessibility"},
        {{"", "", "XFCE"}, wlr, WindowSource::x11, "", "", "Accessibility"},
        {{"tty", "", ""}, none, WindowSource::x11, "", "", "Accessibility"},
        {{"wayland", "wayland-1", "sway"}, wlr, WindowSource::wlroots, "sway", "Window titles from sway",
         "a connection to sway"},
        {{"", "wayland-1", "Hyprland"}, both, WindowSource::wlroots, "Hyprland", "Window titles from Hyprland",
         "a connection to Hyprland"},
        {{"Wayland", "wayland-0", "labwc:wlroots"}, wlr, WindowSource::wlroots, "labwc", "Window titles from labwc",
         "a connection to labwc"},
        {{"wayland", "wayland-0", ""}, wlr, WindowSource::wlroots, "", "Window titles from the compositor",
         "a connection to the compositor"},
        // No activation state: said, not guessed.
        {{"wayland", "wayland-0", "niri"}, extOnly, WindowSource::withoutActivation, "niri", "",
         "a compositor that says which window is active (niri does not)"},
        {{"wayland", "wayland-0", "KDE"}, none, WindowSource::kdePlasma, "KDE Plasma", "Window titles from KDE Plasma",
         "KWin's scripting interface on the session bus"},
        // GNOME Shell through our extension, by any of the names its sessions give.
        {{"wayland", "wayland-0", "ubuntu:GNOME"}, none, WindowSource::gnomeShell, "GNOME",
         "Window titles from GNOME Shell", "the Morrowlake GNOME Shell extension"},
        {{"wayland", "wayland-0", "GNOME"}, extOnly, WindowSource::gnomeShell, "GNOME",
         "Window titles from GNOME Shell", "the Morrowlake GNOME Shell extension"},
        {{"", "wayland-0", "GNOME-Classic:GNOME"}, none, WindowSource::gnomeShell, "GNOME",
         "Window titles from GNOME Shell", "the Morrowlake GNOME Shell extension"},
        // GNOME on X11 keeps the X display.
        {{"x11", "", "ubuntu:GNOME"}, none, WindowSource::x11, "", "", "Accessibility"},
        // XWayland alone is no source.
        {{"wayland", "wayland-0", ""}, none, WindowSource::otherWayland, "", "",
         "an X11 session or a wlroots compositor such as sway"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session.sessionType + "/" + c.session.waylandDisplay + "/" + c.session.currentDesktop);
        std::string asked = "(not asked)";
        WindowSource source = WindowSource::choose(c.session, [&](const std::string& display) {
            asked = display;
            return c.advertised;
        });
        EXPECT_EQ(source.kind, c.kind);
        EXPECT_EQ(source.desktop, c.desktop);
        EXPECT_EQ(source.runningText(), c.running);
        EXPECT_EQ(source.missingText(), c.missing);
        EXPECT_EQ(source.isWayland(), c.kind != WindowSource::x11);
        // Only a Wayland session's compositor is asked, on its own display.
        EXPECT_EQ(asked, source.isWayland() ? c.session.waylandDisplay : std::string("(not asked)"));
    }
}

TEST(WindowSourceTest, AHeadlessSwayAdvertisesTheWlrootsToplevelManager) {
    EXPECT_EQ(WindowSource::advertised("/nonexistent/morrowlake-no-wayland-0"), WaylandGlobals{});
    if (auto reason = testing::SwayServer::unavailable()) GTEST_SKIP() << *reason;
    testing::SwayServer sway;
    WaylandGlobals globals = WindowSource::advertised(sway.display());
    EXPECT_TRUE(globals.wlrForeignToplevelManager);
    WindowSource source = WindowSource::choose({"wayland", sway.display(), "sway"}, &WindowSource::advertised);
    EXPECT_EQ(source.kind, WindowSource::wlroots);
    EXPECT_EQ(source.waylandDisplay, sway.display());
    EXPECT_EQ(source.runningText(), "Window titles from sway");
}

}  // namespace
}  // namespace morrowlake
