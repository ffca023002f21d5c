#include "Collectors/Window/AXWindowProvider.hpp"

#include "Collectors/Window/WindowCollector.hpp"
#include "Core/Events/WindowPayload.hpp"
#include "Support/EventFixtures.hpp"
#include "Support/FakeGnomeShellExtension.hpp"
#include "Support/FakeKWin.hpp"
#include "Support/PrivateBus.hpp"

#include "Support/AsyncTest.hpp"
#include "Support/ProcessFixtures.hpp"
#include "Support/SwayServer.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/XvfbServer.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstring>
#include <thread>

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

// A row as the window collector stored it, all of it that a person sees.
struct StoredWindowRow {
    int64_t ts = 0;
    std::optional<int64_t> lastTs;
    std::string source;
    std::string app;
    std::string title;

    bool operator==(const StoredWindowRow&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const StoredWindowRow& row) {
        return out << row.source << " \"" << row.app << "\" \"" << row.title << "\" " << row.ts << "…"
                   << row.lastTs.value_or(-1);
    }
};

// Waits until the provider shows a window of this title in front, or nothing for none (a failure
// guard for a compositor that answers on its own time, not a measure).
bool showsInFront(testing::AsyncTest& test, AXWindowProvider& provider, const std::optional<std::string>& title) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        auto sample = test.run(provider.focusedWindow());
        if ((sample ? std::optional(sample->title) : std::nullopt) == title) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The one focus sequence, each step followed by one pass of a collector writing to a database.
// `act(step)` changes the desktop; the pass runs once the provider shows what the step expects.
constexpr int sequenceSteps = 8;
const std::optional<std::string> sequenceFront[sequenceSteps] = {
    "Alpha one", "Alpha one", "Beta", "Alpha one", "Alpha two", "Beta", std::nullopt, std::nullopt};

std::vector<StoredWindowRow> recordSequence(testing::AsyncTest& test, const std::shared_ptr<AXWindowProvider>& provider,
                                            const std::function<void(int)>& act, std::string& status) {
    testing::EventStoreFixture events;
    auto store = std::make_shared<EventStore>(events.database, events.clock, events.calendar);
    auto collector = std::make_shared<WindowCollector>(test.context(), provider, store, Settings{}, nullptr, events.clock);
    test.run(collector->start());
    status = test.run(collector->status()).shortDescription();
    for (int step = 0; step < sequenceSteps; ++step) {
        act(step);
        EXPECT_TRUE(showsInFront(test, *provider, sequenceFront[step])) << "step " << step;
        events.clock->advance(std::chrono::seconds(20));
        test.advance(20);
    }
    test.run(collector->stop());
    std::vector<StoredWindowRow> rows;
    for (const auto& row : events.rows()) {
        auto payload = row.decodePayload<WindowPayload>();
        rows.push_back({row.ts, row.lastTs, row.source, payload ? payload->app : "?", payload ? payload->title : "?"});
    }
    return rows;
}

TEST(AXWindowProviderTest, AHeadlessSwayGivesTheSameRowsAsX11ForTheSameFocusSequence) {
    if (auto reason = testing::SwayServer::unavailable()) GTEST_SKIP() << *reason;
    if (!testing::XvfbServer::program()) GTEST_SKIP() << "Xvfb is not installed";
    testing::TemporaryDirectory data;
    testing::writeDesktopFile(data.path(), "org.morrowlake.Alpha", "Name=Alpha App\n");
    testing::AsyncTest test;

    // X11: one client plays both applications and the window manager.
    std::vector<StoredWindowRow> onX11;
    std::string status;
    {
        testing::XvfbServer server;
        AXWindowProvider::Options options;
        options.display = server.display();
        options.replyTimeout = std::chrono::seconds(10);  // a loaded machine may be slow; nothing here is timed
        options.desktopDataDirectories = std::vector<std::filesystem::path>{data.path()};
        auto provider = std::make_shared<AXWindowProvider>(test.io().get_executor(), true, options);
        X11Client client(server.display());
        client.announceEWMH();
        client.sync();
        xcb_window_t alpha = 0;
        xcb_window_t beta = 0;
        onX11 = recordSequence(test, provider, [&](int step) {
            switch (step) {
                case 0:
                    alpha = client.createWindow();
                    client.setClass(alpha, "org.morrowlake.Alpha", "org.morrowlake.Alpha");
                    client.setTitle(alpha, "Alpha one");
                    client.activate(alpha);
                    break;
                case 2:
                    beta = client.createWindow();
                    client.setClass(beta, "beta", "beta");
                    client.setTitle(beta, "Beta");
                    client.activate(beta);
                    break;
                case 3: client.activate(alpha); break;
                case 4: client.setTitle(alpha, "Alpha two"); break;
                case 5:
                    client.destroy(alpha);
                    client.activate(beta);
                    break;
                case 6:
                    client.destroy(beta);
                    client.activate(XCB_WINDOW_NONE);
                    break;
                default: break;
            }
            client.sync();
        }, status);
        EXPECT_EQ(status, "running");
    }

    // sway: two foot terminals, focus moved by sway's own commands.
    testing::SwayServer sway;
    AXWindowProvider::Options options;
    options.source = WindowSource{WindowSource::wlroots, "sway", sway.display()};
    options.waylandReplyTimeout = std::chrono::seconds(10);
    options.desktopDataDirectories = std::vector<std::filesystem::path>{data.path()};
    auto provider = std::make_shared<AXWindowProvider>(test.io().get_executor(), true, options);
    EXPECT_TRUE(test.run(provider->isPermitted()));
    EXPECT_EQ(provider->sourceText(), "Window titles from sway");
    EXPECT_EQ(test.run(provider->focusedWindow()), std::nullopt);  // an empty desktop

    auto retitle = sway.folder() / "retitle";
    std::vector<StoredWindowRow> onSway = recordSequence(test, provider, [&](int step) {
        switch (step) {
            case 0:
                sway.launchFoot("org.morrowlake.Alpha", "Alpha one",
                                "while [ ! -e '" + retitle.string() + "' ]; do sleep 0.05; done; "
                                "printf '\\033]2;Alpha two\\007'; exec sleep 600");
                break;
            case 2: sway.launchFoot("beta", "Beta", "exec sleep 600"); break;
            case 3: EXPECT_TRUE(sway.command("[app_id=\"org.morrowlake.Alpha\"] focus")); break;
            case 4: std::ofstream(retitle).put('\n'); break;
            case 5: EXPECT_TRUE(sway.command("[app_id=\"org.morrowlake.Alpha\"] kill")); break;
            case 6: EXPECT_TRUE(sway.command("[app_id=\"beta\"] kill")); break;
            default: break;
        }
    }, status);
    EXPECT_EQ(status, "Window titles from sway");

    EXPECT_EQ(onSway, onX11);
    ASSERT_EQ(onSway.size(), 5u);
    const std::pair<std::string, std::string> expected[] = {{"org.morrowlake.Alpha", "Alpha one"},
                                                            {"beta", "Beta"},
                                                            {"org.morrowlake.Alpha", "Alpha one"},
                                                            {"org.morrowlake.Alpha", "Alpha two"},
                                                            {"beta", "Beta"}};
    for (std::size_t i = 0; i < onSway.size(); ++i) {
        EXPECT_EQ(onSway[i].source, expected[i].first) << i;
        EXPECT_EQ(onSway[i].title, expected[i].second) << i;
    }
    EXPECT_EQ(onSway[0].app, "Alpha App");

    // The compositor goes: no permission, no sample, and the status says what is missing.
    sway.stop();
    EXPECT_FALSE(test.run(provider->isPermitted()));
    EXPECT_EQ(test.run(provider->focusedWindow()), std::nullopt);
    EXPECT_EQ(provider->missingPermissionText(), "a connection to sway");
}

TEST(AXWindowProviderTest, AWaylandSessionWithoutASourceIsNeverPermittedEvenWithXWayland) {
    if (!testing::XvfbServer::program()) GTEST_SKIP() << "Xvfb is not installed";
    // An X display whose window manager names the active window, as XWayland's does.
    testing::XvfbServer server;
    X11Client client(server.display());
    client.announceEWMH();
    xcb_window_t window = client.createWindow();
    client.setTitle(window, "Only an XWayland window");
    client.activate(window);
    client.sync();

    testing::AsyncTest test;
    for (auto kind : {WindowSource::withoutActivation, WindowSource::otherWayland}) {
        AXWindowProvider::Options options;
        options.display = server.display();
        options.source = WindowSource{kind, "", "/nonexistent/morrowlake-no-wayland-0"};
        auto provider = std::make_shared<AXWindowProvider>(test.io().get_executor(), true, options);
        EXPECT_FALSE(test.run(provider->isPermitted())) << kind;
        EXPECT_EQ(test.run(provider->focusedWindow()), std::nullopt) << kind;
        EXPECT_EQ(provider->sourceText(), "") << kind;
        EXPECT_EQ(provider->missingPermissionText(), options.source->missingText()) << kind;
    }

    // GNOME without our extension: the collector reports what is missing and records nothing.
    AXWindowProvider::Options options;
    options.display = server.display();
    options.source = WindowSource{WindowSource::gnomeShell, "GNOME", ""};
    options.gnomeBusAddress = "unix:path=/nonexistent/morrowlake-no-bus";
    auto provider = std::make_shared<AXWindowProvider>(test.io().get_executor(), true, options);
    testing::EventStoreFixture events;
    auto store = std::make_shared<EventStore>(events.database, events.clock, events.calendar);
    auto collector = std::make_shared<WindowCollector>(test.context(), provider, store, Settings{}, nullptr, events.clock);
    test.run(collector->start());
    test.advance(20);
    CollectorStatus status = test.run(collector->status());
    EXPECT_EQ(status, CollectorStatus::makeMissingPermission("the Morrowlake GNOME Shell extension"));
    EXPECT_EQ(status.shortDescription(), "needs the Morrowlake GNOME Shell extension");
    test.run(collector->stop());
    EXPECT_TRUE(events.rows().empty());
}

TEST(AXWindowProviderTest, UnderKDEPlasmaKWinsReportsBecomeSamplesAndRows) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    testing::FakeKWin kwin(bus.address());
    ASSERT_TRUE(kwin.ready());
    kwin.setActive("org.kde.dolphin", "Home — Dolphin", "");
    testing::TemporaryDirectory data;
    testing::writeDesktopFile(data.path(), "org.kde.dolphin", "Name=Dolphin\n");

    testing::AsyncTest test;
    AXWindowProvider::Options options;
    options.source = WindowSource{WindowSource::kdePlasma, "KDE Plasma", ""};
    options.kwinBusAddress = bus.address();
    options.kwinScriptFolder = data.path() / "kwin";
    options.desktopDataDirectories = std::vector<std::filesystem::path>{data.path()};
    auto provider = std::make_shared<AXWindowProvider>(test.io().get_executor(), true, options);
    {
        testing::EventStoreFixture events;
        auto store = std::make_shared<EventStore>(events.database, events.clock, events.calendar);
        auto collector =
            std::make_shared<WindowCollector>(test.context(), provider, store, Settings{}, nullptr, events.clock);
        test.run(collector->start());
        EXPECT_EQ(test.run(collector->status()).shortDescription(), "Window titles from KDE Plasma");
        ASSERT_TRUE(showsInFront(test, *provider, "Home — Dolphin"));
        test.advance(20);

        // A change as the script reports it: another application, its pid ours.
        testing::BusClient client(bus.address());
        std::string pid = std::to_string(::getpid());
        EXPECT_EQ(client.call("org.kde.KWin", "/Test", "com.morrowlake.Test", "Report", "org.kde.dolphin",
                              "Downloads — Dolphin", pid.c_str()),
                  "");
        ASSERT_TRUE(showsInFront(test, *provider, "Downloads — Dolphin"));
        events.clock->advance(std::chrono::seconds(20));
        test.advance(20);
        test.run(collector->stop());
        auto rows = events.rows();
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& row : rows) {
            EXPECT_EQ(row.source, "org.kde.dolphin");
            EXPECT_EQ(row.decodePayload<WindowPayload>()->app, "Dolphin");
        }
        EXPECT_EQ(rows[0].decodePayload<WindowPayload>()->title, "Home — Dolphin");
        EXPECT_EQ(rows[1].decodePayload<WindowPayload>()->title, "Downloads — Dolphin");
    }
    // Nothing active: no sample.
    testing::BusClient client(bus.address());
    EXPECT_EQ(client.call("org.kde.KWin", "/Test", "com.morrowlake.Test", "Report", "", "", ""), "");
    EXPECT_TRUE(showsInFront(test, *provider, std::nullopt));
    // The provider goes: KWin unloads the script.
    provider.reset();
    EXPECT_EQ(kwin.record().calls.back(), "unloadScript morrowlake-active-window");
}

TEST(AXWindowProviderTest, UnderGNOMEShellTheExtensionsReportsBecomeSamplesAndRows) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    testing::TemporaryDirectory data;
    testing::writeDesktopFile(data.path(), "org.gnome.Nautilus", "Name=Files\n");

    testing::AsyncTest test;
    AXWindowProvider::Options options;
    options.source = WindowSource{WindowSource::gnomeShell, "GNOME", ""};
    options.gnomeBusAddress = bus.address();
    options.desktopDataDirectories = std::vector<std::filesystem::path>{data.path()};
    auto provider = std::make_shared<AXWindowProvider>(test.io().get_executor(), true, options);
    // Not yet installed or not running: what is missing is said, and nothing is read.
    EXPECT_FALSE(test.run(provider->isPermitted()));
    EXPECT_EQ(provider->missingPermissionText(), "the Morrowlake GNOME Shell extension");

    auto extension = std::make_unique<testing::FakeGnomeShellExtension>(bus.address(), "org.gnome.Nautilus", "Home", 0);
    ASSERT_TRUE(extension->ready());
    {
        testing::EventStoreFixture events;
        auto store = std::make_shared<EventStore>(events.database, events.clock, events.calendar);
        auto collector =
            std::make_shared<WindowCollector>(test.context(), provider, store, Settings{}, nullptr, events.clock);
        test.run(collector->start());
        EXPECT_EQ(test.run(collector->status()).shortDescription(), "Window titles from GNOME Shell");
        ASSERT_TRUE(showsInFront(test, *provider, "Home"));
        test.advance(20);

        // A title change as the extension signals it, its pid ours.
        testing::GnomeShellBusClient client(bus.address());
        ASSERT_TRUE(client.focus("org.gnome.Nautilus", "Downloads", static_cast<int32_t>(::getpid())));
        ASSERT_TRUE(showsInFront(test, *provider, "Downloads"));
        events.clock->advance(std::chrono::seconds(20));
        test.advance(20);
        test.run(collector->stop());
        auto rows = events.rows();
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& row : rows) {
            EXPECT_EQ(row.source, "org.gnome.Nautilus");
            EXPECT_EQ(row.decodePayload<WindowPayload>()->app, "Files");
        }
        EXPECT_EQ(rows[0].decodePayload<WindowPayload>()->title, "Home");
        EXPECT_EQ(rows[1].decodePayload<WindowPayload>()->title, "Downloads");
    }
    // The extension is turned off: no window, no permission until it returns.
    extension.reset();
    EXPECT_TRUE(showsInFront(test, *provider, std::nullopt));
    EXPECT_FALSE(test.run(provider->isPermitted()));
}

}  // namespace
}  // namespace morrowlake
