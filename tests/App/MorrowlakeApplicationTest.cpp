// The whole application, headless: a private X server with a focused window, a private session
// bus, the offscreen Qt platform and every folder inside the test's own. Started, used, sent
// SIGTERM, then read back through the command-line tool.

#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>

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
    std::map<std::string, std::string> environment = testing::cliEnvironment({
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"XDG_STATE_HOME", (home / ".local/state").string()},
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"MORROWLAKE_HOME", data.string()},
        {"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"},
        {"MORROWLAKE_FILE_FLUSH_SECONDS", "1"},
        {"MORROWLAKE_LOG_LEVEL", "debug"},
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

}  // namespace
}  // namespace morrowlake
