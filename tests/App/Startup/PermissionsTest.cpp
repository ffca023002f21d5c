#include "App/Startup/Permissions.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <string>
#include <vector>

#include "Support/RecordingLogSink.hpp"
#include "Support/SwayServer.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/XvfbServer.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

class RecordingChooser final : public FolderChooser {
public:
    std::vector<fs::path> chooseFolders(const fs::path& startingAt, const std::string& buttonTitle,
                                        const std::string& message) override {
        calls.push_back({startingAt, buttonTitle, message});
        return answer;
    }
    bool confirmWatching(const fs::path&, const std::string&) override { return true; }
    struct Call {
        fs::path startingAt;
        std::string buttonTitle;
        std::string message;
    };
    std::vector<Call> calls;
    std::vector<fs::path> answer;
};

TEST(PermissionsTest, ChooseFoldersAsksTheInstalledChooserAndStartsAtHomeByDefault) {
    testing::TemporaryDirectory home;
    testing::ScopedEnvironment homeVariable("HOME", home.path().c_str());
    Permissions::setFolderChooser(nullptr);
    EXPECT_TRUE(Permissions::chooseFolders().empty()) << "no chooser installed: nothing chosen";

    auto chooser = std::make_shared<RecordingChooser>();
    chooser->answer = {"/srv/b", "/srv/a"};
    Permissions::setFolderChooser(chooser);
    EXPECT_EQ(Permissions::chooseFolders(), (std::vector<fs::path>{"/srv/b", "/srv/a"})) << "the panel's order";
    chooser->answer.clear();
    EXPECT_TRUE(Permissions::chooseFolders(fs::path("/srv")).empty()) << "cancelled";
    Permissions::setFolderChooser(nullptr);

    ASSERT_EQ(chooser->calls.size(), 2u);
    EXPECT_EQ(chooser->calls[0].startingAt, home.path());
    EXPECT_EQ(chooser->calls[1].startingAt, fs::path("/srv"));
    EXPECT_EQ(chooser->calls[0].buttonTitle, "Watch");
    EXPECT_EQ(chooser->calls[0].message, "Choose folders Morrowlake may watch for file activity.");
}

TEST(PermissionsTest, WindowsAreReadableOnlyOnADisplayThatPublishesTheActiveWindow) {
    EXPECT_FALSE(Permissions::isAccessibilityTrusted(":65000")) << "no display";
    if (!testing::XvfbServer::program()) GTEST_SKIP() << "Xvfb is not installed";
    testing::XvfbServer server;
    const auto patient = std::chrono::seconds(10);  // a loaded machine may be slow; nothing here is timed
    EXPECT_FALSE(Permissions::isAccessibilityTrusted(server.display(), patient)) << "no EWMH window manager";

    xcb_connection_t* client = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(client), 0);
    auto atom = [client](const char* name) {
        auto* reply = xcb_intern_atom_reply(client, xcb_intern_atom(client, 0, std::strlen(name), name), nullptr);
        xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    };
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(client)).data->root;
    xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
    xcb_change_property(client, XCB_PROP_MODE_REPLACE, root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1, &active);
    std::free(xcb_get_input_focus_reply(client, xcb_get_input_focus(client), nullptr));
    EXPECT_TRUE(Permissions::isAccessibilityTrusted(server.display(), patient));
    xcb_disconnect(client);
}

TEST(PermissionsTest, UnderWaylandOnlyTheCompositorCountsAndXWaylandAloneDoesNot) {
    if (!testing::XvfbServer::program()) GTEST_SKIP() << "Xvfb is not installed";
    // An X display whose window manager names the active window, as XWayland's does.
    testing::XvfbServer server;
    xcb_connection_t* client = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(client), 0);
    auto* reply = xcb_intern_atom_reply(client, xcb_intern_atom(client, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr);
    xcb_atom_t active = reply->atom;
    std::free(reply);
    reply = xcb_intern_atom_reply(client, xcb_intern_atom(client, 0, 14, "_NET_SUPPORTED"), nullptr);
    xcb_atom_t supported = reply->atom;
    std::free(reply);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(client)).data->root;
    xcb_change_property(client, XCB_PROP_MODE_REPLACE, root, supported, XCB_ATOM_ATOM, 32, 1, &active);
    std::free(xcb_get_input_focus_reply(client, xcb_get_input_focus(client), nullptr));

    testing::ScopedEnvironment display("DISPLAY", server.display().c_str());
    testing::ScopedEnvironment type("XDG_SESSION_TYPE", "wayland");
    testing::ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "GNOME");
    testing::ScopedEnvironment nowhere("WAYLAND_DISPLAY", "/nonexistent/morrowlake-no-wayland-0");
    EXPECT_FALSE(Permissions::isAccessibilityTrusted()) << "XWayland alone";
    {
        testing::ScopedEnvironment x11("XDG_SESSION_TYPE", "x11");
        EXPECT_TRUE(Permissions::isAccessibilityTrusted()) << "an X11 session reads X as ever";
    }
    xcb_disconnect(client);

    if (auto reason = testing::SwayServer::unavailable()) GTEST_SKIP() << *reason;
    testing::SwayServer sway;
    testing::ScopedEnvironment swayDesktop("XDG_CURRENT_DESKTOP", "sway");
    testing::ScopedEnvironment wayland("WAYLAND_DISPLAY", sway.display().c_str());
    EXPECT_TRUE(Permissions::isAccessibilityTrusted()) << "sway lists its windows";
}

TEST(AccessibilityRequestTest, TheFirstRequestPromptsAndEveryLaterOneOpensTheSettings) {
    std::vector<std::string> actions;
    AccessibilityRequest request([&] { actions.push_back("prompt"); }, [&] { actions.push_back("settings"); });
    EXPECT_FALSE(request.hasPrompted);
    request.request();
    EXPECT_TRUE(request.hasPrompted);
    request.request();
    request.request();
    EXPECT_EQ(actions, (std::vector<std::string>{"prompt", "settings", "settings"}));
}

TEST(AccessibilityRequestTest, TheSharedRequestOnlyLogsForItHasNothingToShow) {
    testing::ScopedLogRecording recording;
    auto& shared = AccessibilityRequest::shared();
    EXPECT_EQ(&shared, &AccessibilityRequest::shared());
    shared.request();
    shared.request();
    EXPECT_TRUE(shared.hasPrompted);
    auto messages = recording.sink->messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0], messages[1]) << "the prompt and the settings shortcut say different things";
    for (const auto& record : recording.sink->records()) EXPECT_EQ(record.category, "app");
}

}  // namespace
}  // namespace morrowlake
