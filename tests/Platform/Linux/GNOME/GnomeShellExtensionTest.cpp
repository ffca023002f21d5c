#include "Platform/Linux/GNOME/GnomeShellExtension.hpp"

#include "Platform/Linux/GNOME/GnomeShellActiveWindow.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/SwayServer.hpp"
#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <thread>

namespace morrowlake::platform::gnome {
namespace {

using namespace std::chrono_literals;

TEST(GnomeShellExtensionTest, TheStyleFollowsTheShellsReleaseAndTheMetadataNamesIt) {
    struct Case {
        const char* version;
        GnomeShellExtension::Style style;
    };
    for (const Case& c : {Case{"46.2", GnomeShellExtension::Style::modules},
                          Case{"45.beta", GnomeShellExtension::Style::modules},
                          Case{"44.10", GnomeShellExtension::Style::legacy},
                          Case{"43.9", GnomeShellExtension::Style::legacy},
                          Case{"3.38.4", GnomeShellExtension::Style::legacy},
                          Case{"", GnomeShellExtension::Style::modules},
                          Case{"unknown", GnomeShellExtension::Style::modules}})
        EXPECT_EQ(GnomeShellExtension::styleFor(c.version), c.style) << c.version;

    for (auto style : {GnomeShellExtension::Style::modules, GnomeShellExtension::Style::legacy}) {
        auto files = GnomeShellExtension::files(style);
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0].name, "metadata.json");
        EXPECT_EQ(files[1].name, "extension.js");
        auto metadata = nlohmann::json::parse(files[0].text);
        EXPECT_EQ(metadata["uuid"], "morrowlake-focus@morrowlake");
        std::vector<std::string> versions = metadata["shell-version"];
        ASSERT_FALSE(versions.empty());
        // Each release named loads the style written.
        for (const auto& version : versions) EXPECT_EQ(GnomeShellExtension::styleFor(version), style) << version;
        const std::string& script = files[1].text;
        bool modules = style == GnomeShellExtension::Style::modules;
        EXPECT_EQ(script.find("export default class") != std::string::npos, modules);
        EXPECT_EQ(script.find("function init()") != std::string::npos, !modules);
        // The names the reader listens for.
        for (const char* name : {GnomeShellExtension::busName, GnomeShellExtension::objectPath,
                                 GnomeShellExtension::interfaceName})
            EXPECT_NE(script.find(name), std::string::npos) << name;
    }
}

// GNOME Shell does not start here; gjs runs the extension with the real Gio on a private bus,
// against a display and windows that behave as Mutter's (focus-window and title notifications),
// driven line by line. The reader follows it as it would the shell.
constexpr const char* shellStandIn = R"JS(
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';

function signals(target) {
    let next = 1;
    const slots = new Map();
    target.connect = (name, f) => { slots.set(next, [name, f]); return next++; };
    target.disconnect = id => { if (!slots.delete(id)) throw new Error('not connected: ' + id); };
    target.emit = name => { for (const [n, f] of [...slots.values()]) if (n === name) f(target); };
    target.connections = () => slots.size;
    return target;
}
function makeWindow(wmClass, title, pid) {
    return signals({ wmClass, title, pid, get_wm_class() { return this.wmClass; },
                     get_title() { return this.title; }, get_pid() { return this.pid; } });
}
const display = signals({ focus_window: null });
globalThis.global = { display };

const [style, folder] = ARGV;
let extension;
if (style === 'modules') {
    const module = await import(`file://${folder}/extension.js`);
    extension = new module.default({ uuid: 'morrowlake-focus@morrowlake', path: folder });
} else {
    imports.searchPath.unshift(folder);
    extension = imports.extension.init();
}

const loop = new GLib.MainLoop(null, false);
const input = new Gio.DataInputStream({ base_stream: new Gio.UnixInputStream({ fd: 0, close_fd: false }) });
const windows = [];
function step(command, words) {
    switch (command) {
    case 'enable': extension.enable(); break;
    case 'disable': extension.disable(); break;
    case 'focus': {
        const w = makeWindow(words[0], words[1], Number(words[2]));
        windows.push(w);
        display.focus_window = w;
        display.emit('notify::focus-window');
        break;
    }
    case 'title': display.focus_window.title = words[0]; display.focus_window.emit('notify::title'); break;
    case 'none': display.focus_window = null; display.emit('notify::focus-window'); break;
    case 'quit': loop.quit(); return;
    }
    print(`${command}: display ${display.connections()} windows ${windows.map(w => w.connections()).join(',')}`);
}
function readLine() {
    input.read_line_async(GLib.PRIORITY_DEFAULT, null, (stream, result) => {
        const [line] = stream.read_line_finish_utf8(result);
        if (line === null) { loop.quit(); return; }
        const [command, ...words] = line.split('\t');
        try { step(command, words); } catch (e) { print('failed ' + command + ': ' + e); }
        readLine();
    });
}
readLine();
loop.run();
)JS";

class ShellStandIn {
public:
    ShellStandIn(const std::string& gjs, const std::string& address, GnomeShellExtension::Style style,
                 const std::filesystem::path& folder)
        : output_(folder / "output.txt") {
        std::filesystem::path extension = folder / "extension";
        std::filesystem::create_directories(extension);
        for (const auto& file : GnomeShellExtension::files(style)) {
            std::string text = file.text;
            // The shell's own module, which only the shell's resources hold.
            const std::string shellModule = "resource:///org/gnome/shell/extensions/extension.js";
            if (auto at = text.find(shellModule); at != std::string::npos)
                text.replace(at, shellModule.size(), "file://" + (folder / "shell-extension.js").string());
            testing::writeFile(extension / file.name, text);
        }
        testing::writeFile(folder / "shell-extension.js",
                           "export class Extension { constructor(metadata) { this.metadata = metadata; } }\n");
        testing::writeFile(folder / "shell.js", shellStandIn);
        std::string command = "DBUS_SESSION_BUS_ADDRESS='" + address + "' " + gjs + " -m " +
                              (folder / "shell.js").string() + " " +
                              (style == GnomeShellExtension::Style::modules ? "modules " : "legacy ") +
                              extension.string() + " > " + output_.string() + " 2>&1";
        pipe_ = ::popen(command.c_str(), "w");
    }
    ~ShellStandIn() { end(); }

    bool started() const { return pipe_ != nullptr; }
    void send(const std::string& line) {
        std::fputs((line + "\n").c_str(), pipe_);
        std::fflush(pipe_);
    }
    // Ends gjs and gives what it printed.
    std::string end() {
        if (pipe_) {
            send("quit");
            ::pclose(pipe_);
            pipe_ = nullptr;
        }
        return testing::readFile(output_);
    }

private:
    std::filesystem::path output_;
    FILE* pipe_ = nullptr;
};

// Waits until `holds` (a failure guard, not a measure).
template <typename Condition>
bool eventually(Condition holds) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(GnomeShellExtensionTest, UnderGjsBothStylesReportFocusAndTitlesAndTheirNameGoesWhenTurnedOff) {
    auto gjs = testing::programOnPath("gjs");
    if (!gjs) GTEST_SKIP() << "gjs is not installed (scripts/setup installs it)";
    for (auto style : {GnomeShellExtension::Style::modules, GnomeShellExtension::Style::legacy}) {
        SCOPED_TRACE(style == GnomeShellExtension::Style::modules ? "modules" : "legacy");
        testing::PrivateBus bus;
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
        testing::TemporaryDirectory folder;
        ShellStandIn shell(*gjs, bus.address(), style, folder.path());
        ASSERT_TRUE(shell.started());
        shell.send("focus\torg.gnome.Nautilus\tHome\t4242");
        shell.send("enable");

        GnomeShellActiveWindow source(bus.address(), 10s);
        ASSERT_TRUE(eventually([&] { return source.start(); })) << shell.end();
        EXPECT_EQ(source.active(), (GnomeShellWindow{"org.gnome.Nautilus", "Home", 4242}));

        shell.send("title\tDownloads");
        ASSERT_TRUE(eventually([&] { return source.active() && source.active()->title == "Downloads"; }))
            << shell.end();
        shell.send("focus\tfirefox\tMorrowlake — Mozilla Firefox\t-1");
        ASSERT_TRUE(eventually([&] { return source.active() && source.active()->wmClass == "firefox"; }))
            << shell.end();
        EXPECT_EQ(source.active(), (GnomeShellWindow{"firefox", "Morrowlake — Mozilla Firefox", std::nullopt}));
        shell.send("none");
        ASSERT_TRUE(eventually([&] { return !source.active(); })) << shell.end();
        shell.send("focus\torg.gnome.TextEditor\tnotes.txt\t77");
        ASSERT_TRUE(eventually([&] { return source.active().has_value(); })) << shell.end();

        shell.send("disable");
        ASSERT_TRUE(eventually([&] { return !source.isRunning(); })) << shell.end();
        EXPECT_EQ(source.active(), std::nullopt);
        std::string said = shell.end();
        EXPECT_EQ(said.find("failed"), std::string::npos) << said;
        // Turned off, it listens to nothing: the display's and every window's signals are let go.
        EXPECT_NE(said.find("disable: display 0 windows 0,0,0"), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace morrowlake::platform::gnome
