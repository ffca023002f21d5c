// The whole application, headless: a private X server with a focused window, a private session
// bus, the offscreen Qt platform and every folder inside the test's own. Started, used, sent
// SIGTERM, then read back through the command-line tool. Then its windows on a private X server
// under a real window manager (openbox), driven with xdotool, and the loss of that server.

#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Support/ApplicationProcess.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/HookScriptProcess.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "App/Shell/DisplayLoss.hpp"
#include "Support/XvfbServer.hpp"

namespace morrowlake {
namespace {

// A client that plays the window manager's part: announces EWMH and focuses one titled window.
class FocusedWindow {
public:
    FocusedWindow(const std::string& display, const std::string& title) : c_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(c_)) throw std::runtime_error("no X connection");
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_window_t window = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c_, window);
        text(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), title);
        text(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string("editor\0Editor\0", 14));
        cardinal(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, static_cast<uint32_t>(::getpid()));
        cardinal(root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, atom("_NET_ACTIVE_WINDOW"));
        cardinal(root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, window);
        cardinal(root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, window);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~FocusedWindow() { xcb_disconnect(c_); }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        xcb_atom_t found = reply->atom;
        std::free(reply);
        return found;
    }
    void text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& bytes) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, type, 8, bytes.size(), bytes.data());
    }
    void cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t value) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, type, 32, 1, &value);
    }
    xcb_connection_t* c_;
};

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls until `done` holds; the bound only ends a hung run.
bool eventually(const std::function<bool()>& done) {
    for (int turn = 0; turn < 600; ++turn) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

TEST(MorrowlakeApplicationTest, RecordsWindowsFilesAndPromptsAndQuitsCleanlyOnSIGTERM) {
    if (!testing::XvfbServer::program() || ::access("/usr/bin/dbus-daemon", X_OK) != 0)
        GTEST_SKIP() << "Xvfb or dbus-daemon is not installed";
    testing::TemporaryDirectory folder;
    const std::filesystem::path home = folder / "home", data = folder / "data", watched = folder / "watched",
                                runtime = folder / "run";
    for (const auto& made : {home, data, watched, runtime}) std::filesystem::create_directories(made);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::filesystem::permissions(data, std::filesystem::perms::owner_all);
    std::ofstream(data / "settings.json") << "{\"roots\":[\"" << watched.string()
                                          << "\"],\"onboardingCompleted\":true,\"windowPollSeconds\":10}";

    testing::XvfbServer x;
    FocusedWindow window(x.display(), "Quarterly plan — Editor");
    testing::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "no session bus";
    std::map<std::string, std::string> environment = testing::applicationEnvironment(home, runtime, data, "debug", {
        {"MORROWLAKE_FILE_FLUSH_SECONDS", "1"},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"DISPLAY", x.display()},
        {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
    });
    const std::filesystem::path log = folder / "app.log";
    testing::ApplicationProcess app(MORROWLAKE_APP_PATH, environment, log);
    // Registered, and the file collector has its watch (it starts after registration).
    ASSERT_TRUE(eventually([&] {
        std::string written = slurp(log);
        return written.find("Collectors registered.") != std::string::npos &&
               written.find("FSEvents watching 1 root(s)") != std::string::npos;
    })) << slurp(log);

    std::ofstream(watched / "plan.md") << "# Plan\n";
    std::ofstream(watched / "notes.txt") << "notes\n";
    auto hook = testing::HookScriptProcess::run(
        R"({"hook_event_name":"UserPromptSubmit","session_id":"s1","cwd":")" + watched.string() +
            R"(","prompt":"Summarise the plan"})",
        environment);
    EXPECT_EQ(hook.exitCode, 0);

    const std::string database = (data / "morrowlake.sqlite").string();
    auto events = [&] { return testing::CLIProcess::run({"debug", "events", "--db", database}, environment).out; };
    auto changes = [&] { return testing::CLIProcess::run({"debug", "changes", "--db", database}, environment).out; };
    EXPECT_TRUE(eventually([&] {
        std::string listed = events();
        return listed.find("Quarterly plan") != std::string::npos && listed.find("prompt") != std::string::npos;
    })) << events() << slurp(log);
    EXPECT_TRUE(eventually([&] {
        std::string listed = changes();
        return listed.find("plan.md") != std::string::npos && listed.find("notes.txt") != std::string::npos;
    })) << changes();

    app.terminate();
    EXPECT_EQ(app.wait(), 0) << slurp(log);

    auto reasons = testing::CLIProcess::run(
        {"debug", "sql", "SELECT json_extract(payload, '$.reason') FROM events WHERE kind = 'session' ORDER BY ts",
         "--db", database},
        environment);
    EXPECT_NE(reasons.out.find("launch"), std::string::npos) << reasons.out << reasons.err;
    // The last session row ends it for the quit.
    EXPECT_TRUE(reasons.out.size() >= 5 && reasons.out.compare(reasons.out.size() - 5, 5, "quit\n") == 0)
        << reasons.out;
    auto statuses = testing::CLIProcess::run(
        {"debug", "sql", "SELECT key FROM collector_state WHERE key LIKE 'collector.status.%' ORDER BY key", "--db",
         database},
        environment);
    for (const char* kind : {"agents", "devices", "file", "power", "session", "vpn", "wifi", "window"})
        EXPECT_NE(statuses.out.find(std::string("collector.status.") + kind), std::string::npos)
            << kind << "\n" << statuses.out;
}

// The private folders and bus of one application run; `firstRun` leaves the data folder empty,
// so the setup sheet opens.
struct ApplicationFolders {
    testing::TemporaryDirectory folder;
    std::filesystem::path data = folder / "data";
    std::map<std::string, std::string> environment;

    ApplicationFolders(const std::string& display, const std::string& bus) {
        const std::filesystem::path home = folder / "home", runtime = folder / "run";
        for (const auto& made : {home, data, runtime}) std::filesystem::create_directories(made);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        std::filesystem::permissions(data, std::filesystem::perms::owner_all);
        environment = testing::applicationEnvironment(home, runtime, data, "info", {
            {"QT_QPA_PLATFORM", "xcb"},
            {"DISPLAY", display},
            {"DBUS_SESSION_BUS_ADDRESS", bus},
        });
    }
};

// What the window manager says of the clients on the display, read as a pager would.
class WindowStack {
public:
    explicit WindowStack(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(c_)) throw std::runtime_error("no X connection");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~WindowStack() { xcb_disconnect(c_); }
    WindowStack(const WindowStack&) = delete;
    WindowStack& operator=(const WindowStack&) = delete;

    bool hasWindowManager() { return !windows(root_, "_NET_SUPPORTING_WM_CHECK").empty(); }
    xcb_window_t active() {
        std::vector<xcb_window_t> found = windows(root_, "_NET_ACTIVE_WINDOW");
        return found.empty() ? XCB_NONE : found.front();
    }
    // The managed windows of process `pid`, bottom to top.
    std::vector<xcb_window_t> stacking(pid_t pid) {
        std::vector<xcb_window_t> owned;
        for (xcb_window_t window : windows(root_, "_NET_CLIENT_LIST_STACKING")) {
            std::vector<uint32_t> owner = cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
            if (!owner.empty() && owner.front() == static_cast<uint32_t>(pid)) owned.push_back(window);
        }
        return owned;
    }
    xcb_window_t transientFor(xcb_window_t window) {
        std::vector<uint32_t> parent = cardinals(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
        return parent.empty() ? XCB_NONE : parent.front();
    }
    bool viewable(xcb_window_t window) {
        auto* reply = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }
    // The window's area in root coordinates.
    std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> area(xcb_window_t window) {
        auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        if (!geometry) return std::nullopt;
        auto* origin = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
        std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> found;
        if (origin) found = {{origin->dst_x, origin->dst_y}, {geometry->width, geometry->height}};
        std::free(origin);
        std::free(geometry);
        return found;
    }

    // The sheet: the window of `pid` that is transient for another of its windows.
    struct Pair {
        xcb_window_t main = XCB_NONE;
        xcb_window_t sheet = XCB_NONE;
        bool sheetOnTop = false;  // the sheet is the topmost window of all
    };
    Pair windowAndSheet(pid_t pid) {
        Pair found;
        const std::vector<xcb_window_t> all = windows(root_, "_NET_CLIENT_LIST_STACKING");
        const std::vector<xcb_window_t> owned = stacking(pid);
        for (xcb_window_t window : owned) {
            const xcb_window_t parent = transientFor(window);
            if (parent != XCB_NONE && std::find(owned.begin(), owned.end(), parent) != owned.end()) {
                found.sheet = window;
                found.main = parent;
            }
        }
        found.sheetOnTop = found.sheet != XCB_NONE && !all.empty() && all.back() == found.sheet;
        return found;
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        xcb_atom_t found = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return found;
    }
    std::vector<uint32_t> cardinals(xcb_window_t window, const char* property, xcb_atom_t type) {
        auto* reply =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, atom(property), type, 0, 1024), nullptr);
        std::vector<uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }
    std::vector<xcb_window_t> windows(xcb_window_t window, const char* property) {
        return cardinals(window, property, XCB_ATOM_WINDOW);
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_NONE;
};

std::optional<std::string> onPath(const std::string& name) {
    for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

TEST(MorrowlakeApplicationTest, TheSetupSheetStaysAboveItsWindowUnderAWindowManager) {
    const std::optional<std::string> openbox = onPath("openbox"), xdotool = onPath("xdotool");
    if (!testing::XvfbServer::program() || !openbox || !xdotool || ::access("/usr/bin/dbus-daemon", X_OK) != 0)
        GTEST_SKIP() << "Xvfb, openbox, xdotool or dbus-daemon is not installed (scripts/setup installs them)";
    testing::XvfbServer x("1600x1000x24");
    testing::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "no session bus";
    ApplicationFolders run(x.display(), bus.address());
    const std::map<std::string, std::string> display{{"DISPLAY", x.display()}, {"HOME", (run.folder / "home").string()}};
    testing::ApplicationProcess manager(*openbox, display, run.folder / "openbox.log");
    WindowStack stack(x.display());
    if (!eventually([&] { return stack.hasWindowManager() || !manager.running(); }) || !stack.hasWindowManager())
        GTEST_SKIP() << "openbox did not start: " << slurp(run.folder / "openbox.log");
    auto xdo = [&](const std::vector<std::string>& arguments) {
        testing::ApplicationProcess tool(*xdotool, display, run.folder / "xdotool.log", arguments);
        return tool.wait();
    };
    auto hex = [](xcb_window_t window) { return std::to_string(window); };

    const std::filesystem::path log = run.folder / "app.log";
    testing::ApplicationProcess app(MORROWLAKE_APP_PATH, run.environment, log);
    // First start: the setup sheet above its window.
    WindowStack::Pair shown;
    ASSERT_TRUE(eventually([&] {
        shown = stack.windowAndSheet(app.pid());
        return shown.sheetOnTop && stack.viewable(shown.main) && stack.viewable(shown.sheet);
    })) << slurp(log);

    // The window is closed under the sheet: both go, the sheet never alone on screen.
    ASSERT_EQ(xdo({"windowclose", hex(shown.main)}), 0) << slurp(run.folder / "xdotool.log");
    EXPECT_TRUE(eventually([&] { return !stack.viewable(shown.sheet); })) << "the sheet stayed alone\n" << slurp(log);

    // A second start hands over to the running copy, which opens its window and the sheet again.
    testing::ApplicationProcess second(MORROWLAKE_APP_PATH, run.environment, run.folder / "second.log");
    EXPECT_EQ(second.wait(), 0) << slurp(run.folder / "second.log");
    WindowStack::Pair back;
    ASSERT_TRUE(eventually([&] {
        back = stack.windowAndSheet(app.pid());
        return back.main != XCB_NONE && back.sheetOnTop && stack.viewable(back.main) && stack.viewable(back.sheet);
    })) << "the window did not come back with its sheet above it\n" << slurp(log);

    // A click on the window beside the sheet leaves the sheet on top.
    const auto window = stack.area(back.main), sheet = stack.area(back.sheet);
    ASSERT_TRUE(window && sheet);
    const int clickX = window->first.first + 40, clickY = window->first.second + window->second.second - 40;
    ASSERT_FALSE(clickX >= sheet->first.first && clickX < sheet->first.first + sheet->second.first &&
                 clickY >= sheet->first.second && clickY < sheet->first.second + sheet->second.second)
        << "the click would land on the sheet";
    ASSERT_EQ(xdo({"mousemove", std::to_string(clickX), std::to_string(clickY), "click", "1"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(eventually([&] { return stack.windowAndSheet(app.pid()).sheetOnTop; })) << slurp(log);
    // The sheet takes the keyboard: the window it blocks never holds it.
    EXPECT_TRUE(eventually([&] { return stack.active() == back.sheet; })) << slurp(log);

    app.terminate();
    EXPECT_EQ(app.wait(), 0) << slurp(log);
}

TEST(MorrowlakeApplicationTest, ALostDisplayEndsTheProcessWithItsStatusEvenDuringAQuit) {
    if (!testing::XvfbServer::program() || ::access("/usr/bin/dbus-daemon", X_OK) != 0)
        GTEST_SKIP() << "Xvfb or dbus-daemon is not installed";
    // The server goes at once, or a moment after a SIGTERM began the quit; a few rounds, since
    // the quit and the loss race.
    struct Round {
        bool quitting;
        int afterMilliseconds;
    };
    for (const Round round : {Round{false, 0}, Round{true, 0}, Round{true, 0}, Round{true, 5}, Round{true, 10},
                              Round{true, 10}, Round{true, 20}}) {
        SCOPED_TRACE(::testing::Message() << (round.quitting ? "quitting, " : "") << round.afterMilliseconds << " ms");
        testing::PrivateBus bus;
        ASSERT_FALSE(bus.address().empty()) << "no session bus";
        std::optional<testing::XvfbServer> x;
        x.emplace();
        ApplicationFolders run(x->display(), bus.address());
        const std::filesystem::path log = run.folder / "app.log";
        testing::ApplicationProcess app(MORROWLAKE_APP_PATH, run.environment, log);
        ASSERT_TRUE(eventually([&] { return slurp(log).find("Collectors registered.") != std::string::npos; }))
            << slurp(log);
        if (round.quitting) app.terminate();
        std::this_thread::sleep_for(std::chrono::milliseconds(round.afterMilliseconds));
        x.reset();
        const int status = app.wait();
        const std::string written = slurp(log);
        // A quit that finished first ends with 0; otherwise the loss's own status. Never a signal.
        EXPECT_TRUE(status == DisplayLoss::exitStatus || (round.quitting && status == 0))
            << status << (app.endingSignal() ? " signal " + std::to_string(*app.endingSignal()) : std::string()) << "\n"
            << written;
        EXPECT_EQ(written.find("AddressSanitizer"), std::string::npos) << written;
        EXPECT_EQ(written.find("runtime error"), std::string::npos) << written;
        if (status == DisplayLoss::exitStatus) {
            EXPECT_NE(written.find("The X display went away"), std::string::npos) << written;
        }
    }
}

// A write to a peer that went raises SIGPIPE; the process must live on to see the error and
// say what went, as a lost display does.
TEST(MorrowlakeApplicationTest, ABrokenPipeNeverEndsTheProcess) {
    if (!testing::XvfbServer::program() || ::access("/usr/bin/dbus-daemon", X_OK) != 0)
        GTEST_SKIP() << "Xvfb or dbus-daemon is not installed";
    testing::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "no session bus";
    testing::XvfbServer x;
    ApplicationFolders run(x.display(), bus.address());
    const std::filesystem::path log = run.folder / "app.log";
    testing::ApplicationProcess app(MORROWLAKE_APP_PATH, run.environment, log);
    ASSERT_TRUE(eventually([&] { return slurp(log).find("Collectors registered.") != std::string::npos; })) << slurp(log);
    ASSERT_EQ(::kill(app.pid(), SIGPIPE), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(app.running()) << "ended by signal " << app.endingSignal().value_or(0) << "\n" << slurp(log);
    app.terminate();
    EXPECT_EQ(app.wait(), 0) << slurp(log);
}

}  // namespace
}  // namespace morrowlake
