#include "Collectors/Window/AXWindowProvider.hpp"

#include "Collectors/Window/WindowCollector.hpp"
#include "Core/Events/WindowPayload.hpp"
#include "Support/EventFixtures.hpp"

#include "Support/AsyncTest.hpp"
#include "Support/ProcessFixtures.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/XvfbServer.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstring>

namespace morrowlake {
namespace {

// A client that plays both the application and the window manager: it owns windows, describes
// them and publishes which one is active on the root.
class X11Client {
public:
    explicit X11Client(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        if (int error = xcb_connection_has_error(c_))
            throw std::runtime_error("no display " + display + " (xcb error " + std::to_string(error) + ")");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~X11Client() { xcb_disconnect(c_); }

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    xcb_window_t createWindow() {
        xcb_window_t window = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 100, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c_, window);
        return window;
    }

    void setText(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& bytes) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                            static_cast<uint32_t>(bytes.size()), bytes.data());
    }
    void setCardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t value) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, type, 32, 1, &value);
    }

    void destroy(xcb_window_t window) { xcb_destroy_window(c_, window); }

    void setTitle(xcb_window_t window, const std::string& utf8) {
        setText(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), utf8);
    }
    void setLegacyTitle(xcb_window_t window, const std::string& latin1) {
        setText(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, latin1);
    }
    void setCompoundTitle(xcb_window_t window, const std::string& bytes) {
        setText(window, XCB_ATOM_WM_NAME, atom("COMPOUND_TEXT"), bytes);
    }
    void setClass(xcb_window_t window, const std::string& instance, const std::string& klass) {
        setText(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, instance + '\0' + klass + '\0');
    }
    void setPID(xcb_window_t window, uint32_t pid) { setCardinal(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, pid); }
    void announceEWMH() { setCardinal(root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, atom("_NET_ACTIVE_WINDOW")); }
    void activate(xcb_window_t window) { setCardinal(root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, window); }

    // Returns once the server has handled everything sent before.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

TEST(AXWindowProviderTest, ReadsTheActiveWindowOfARealXServer) {
    if (!testing::XvfbServer::program()) GTEST_SKIP() << "Xvfb is not installed";
    testing::XvfbServer server;
    testing::TemporaryDirectory data;
    testing::writeDesktopFile(data.path(), "org.morrowlake.Probe", "Name=Morrowlake Probe\nStartupWMClass=MorrowlakeProbe\n");

    testing::AsyncTest test;
    AXWindowProvider::Options options;
    options.display = server.display();
    options.replyTimeout = std::chrono::seconds(10);  // a loaded machine may be slow; nothing here is timed
    options.desktopDataDirectories = std::vector<std::filesystem::path>{data.path()};
    auto provider = std::make_shared<AXWindowProvider>(test.io().get_executor(), true, options);

    X11Client client(server.display());
    xcb_window_t probe = client.createWindow();
    client.setTitle(probe, "  Entwurf – Größe 日本語 😀\n");
    client.setLegacyTitle(probe, "ignored when the EWMH title is set");
    client.setClass(probe, "probe", "MorrowlakeProbe");
    client.setPID(probe, static_cast<uint32_t>(::getpid()));
    client.activate(probe);
    client.sync();

    // No window manager has announced EWMH yet: no permission and no sample.
    EXPECT_FALSE(test.run(provider->isPermitted()));
    EXPECT_EQ(test.run(provider->focusedWindow()), std::nullopt);

    client.announceEWMH();
    client.sync();
    EXPECT_TRUE(test.run(provider->isPermitted()));
    auto before = std::chrono::system_clock::now();
    auto sample = test.run(provider->focusedWindow());
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->bundleID, "org.morrowlake.Probe");
    EXPECT_EQ(sample->app, "Morrowlake Probe");
    EXPECT_EQ(sample->title, "Entwurf – Größe 日本語 😀");
    EXPECT_EQ(sample->document, std::nullopt);
    EXPECT_EQ(sample->url, std::nullopt);
    EXPECT_EQ(sample->isPrivateHint, std::nullopt);
    EXPECT_GE(sample->at, before);

    // The whole road: the collector polls this provider and writes into the database.
    {
        testing::EventStoreFixture events;
        auto store = std::make_shared<EventStore>(events.database, events.clock, events.calendar);
        auto collector = std::make_shared<WindowCollector>(test.context(), provider, store, Settings{}, nullptr,
                                                           events.clock);
        test.run(collector->start());
        EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeRunning());
        test.advance(20);
        test.run(collector->stop());
        auto rows = events.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].source, "org.morrowlake.Probe");
        auto payload = rows[0].decodePayload<WindowPayload>();
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->app, "Morrowlake Probe");
        EXPECT_EQ(payload->title, "Entwurf – Größe 日本語 😀");
    }

    // Another client with only the legacy Latin-1 title, no pid, and a browser's class.
    xcb_window_t browser = client.createWindow();
    client.setLegacyTitle(browser, "caf\xE9 \x96 Private Browsing");
    client.setClass(browser, "Navigator", "firefox");
    client.activate(browser);
    client.sync();
    sample = test.run(provider->focusedWindow());
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->bundleID, "org.mozilla.firefox");
    EXPECT_EQ(sample->app, "firefox");
    EXPECT_EQ(sample->title, "caf\u00E9 \u0096 Private Browsing");
    EXPECT_EQ(sample->url, std::nullopt);

    // A window with nothing set: known by our process only through nothing at all.
    xcb_window_t bare = client.createWindow();
    client.activate(bare);
    client.sync();
    sample = test.run(provider->focusedWindow());
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->bundleID, "unknown.0");
    EXPECT_EQ(sample->app, "unknown.0");
    EXPECT_EQ(sample->title, "");

    // No active window: nothing in front.
    client.activate(XCB_WINDOW_NONE);
    client.sync();
    EXPECT_EQ(test.run(provider->focusedWindow()), std::nullopt);

    // The display goes away: no permission, no sample, no hang.
    server.stop();
    EXPECT_FALSE(test.run(provider->isPermitted()));
    EXPECT_EQ(test.run(provider->focusedWindow()), std::nullopt);
}

TEST(AXWindowProviderTest, AGoneWindowGivesNoSampleAndCompoundTextTitlesAreDecoded) {
    if (!testing::XvfbServer::program()) GTEST_SKIP() << "Xvfb is not installed";
    testing::XvfbServer server;
    testing::AsyncTest test;
    AXWindowProvider::Options options;
    options.display = server.display();
    options.replyTimeout = std::chrono::seconds(10);  // a loaded machine may be slow; nothing here is timed
    options.desktopDataDirectories = std::vector<std::filesystem::path>{};
    auto provider = std::make_shared<AXWindowProvider>(test.io().get_executor(), false, options);

    X11Client client(server.display());
    client.announceEWMH();
    // An Xt or Motif client: WM_NAME only, in compound text with Latin-1 and UTF-8 segments.
    xcb_window_t motif = client.createWindow();
    client.setCompoundTitle(motif, "Gr\xF6\xDF" "e \x1B%G\xE6\x97\xA5\xE6\x9C\xAC\x1B%@ \x1B-Acaf\xE9");
    client.setClass(motif, "nedit", "NEdit");
    client.activate(motif);
    client.sync();
    auto sample = test.run(provider->focusedWindow());
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->title, "Größe 日本 café");

    // The root still names a window that is gone: nothing is in front, no "unknown.0".
    client.destroy(motif);
    client.sync();
    EXPECT_EQ(test.run(provider->focusedWindow()), std::nullopt);

    // The whole road: no row for the gone window.
    testing::EventStoreFixture events;
    auto store = std::make_shared<EventStore>(events.database, events.clock, events.calendar);
    auto collector =
        std::make_shared<WindowCollector>(test.context(), provider, store, Settings{}, nullptr, events.clock);
    test.run(collector->start());
    test.advance(20);
    test.run(collector->stop());
    EXPECT_TRUE(events.rows().empty());
}

TEST(AXWindowProviderTest, StringTrimsUnicodeWhiteSpaceAndGivesNothingForBlankText) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {std::string(" \t\n Title \r\n"), std::string("Title")},
        {std::string("\u00A0\u2003Mitte\u2028"), std::string("Mitte")},
        {std::string("a  b"), std::string("a  b")},
        {std::string(" \n\t "), std::nullopt},
        {std::string(""), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(AXWindowProvider::string(input), expected);
}

TEST(AXWindowProviderTest, WithoutADisplayThereIsNoPermission) {
    testing::AsyncTest test;
    AXWindowProvider::Options options;
    options.display = "/nonexistent/morrowlake-no-display:0";
    AXWindowProvider provider(test.io().get_executor(), true, options);
    EXPECT_FALSE(test.run(provider.isPermitted()));
    EXPECT_EQ(test.run(provider.focusedWindow()), std::nullopt);
    EXPECT_EQ(AXWindowProvider::browserBundleIDs().size(), 12u);
}

}  // namespace
}  // namespace morrowlake
