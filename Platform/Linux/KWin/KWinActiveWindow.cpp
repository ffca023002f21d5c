#include "Platform/Linux/KWin/KWinActiveWindow.hpp"

#include "Platform/Linux/Text/UTF8Text.hpp"

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace morrowlake::platform::kwin {
namespace {

constexpr const char* kwinService = "org.kde.KWin";
constexpr const char* scriptingPath = "/Scripting";
constexpr const char* scriptingInterface = "org.kde.kwin.Scripting";

std::optional<int32_t> parsedPID(std::string_view text) {
    int32_t pid = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size() || pid <= 0) return std::nullopt;
    return pid;
}

// Owner-only, replaced whole: KWin never reads half a script.
bool writeScript(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temporary = path;
    temporary += ".new";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    written = ::fsync(fd) == 0 && written;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

struct KWinActiveWindow::State {
    mutable std::mutex mutex;
    std::function<void()> handler;
    std::optional<KWinWindow> window;
    bool running = false;
    uint64_t changes = 0;
};

struct KWinActiveWindow::Connection {
    std::shared_ptr<State> state;
    sd_bus* bus = nullptr;
    sd_bus_slot* slot = nullptr;
    sd_bus_slot* ownerWatch = nullptr;
    std::string kwinOwner;  // KWin's unique name: only its calls count
    bool loaded = false;
    int stopFd = -1;
    std::thread thread;
    std::atomic<bool> broken{false};

    explicit Connection(std::shared_ptr<State> s) : state(std::move(s)) {}

    ~Connection() {
        if (thread.joinable()) {
            uint64_t one = 1;
            [[maybe_unused]] ssize_t written = ::write(stopFd, &one, sizeof one);
            thread.join();
        }
        if (stopFd >= 0) ::close(stopFd);
        if (bus && loaded) {
            sd_bus_error error = SD_BUS_ERROR_NULL;
            sd_bus_call_method(bus, kwinService, scriptingPath, scriptingInterface, "unloadScript", &error, nullptr,
                               "s", pluginName);
            sd_bus_error_free(&error);
        }
        if (ownerWatch) sd_bus_slot_unref(ownerWatch);
        if (slot) sd_bus_slot_unref(slot);
        if (bus) sd_bus_flush_close_unref(bus);
    }

    static int changed(sd_bus_message* message, void* data, sd_bus_error*) {
        auto* self = static_cast<Connection*>(data);
        const char* sender = sd_bus_message_get_sender(message);
        if (!sender || self->kwinOwner != sender)
            return sd_bus_reply_method_errorf(message, SD_BUS_ERROR_ACCESS_DENIED, "Only KWin reports windows");
        const char* resourceClass = nullptr;
        const char* caption = nullptr;
        const char* pid = nullptr;
        int rc = sd_bus_message_read(message, "sss", &resourceClass, &caption, &pid);
        if (rc < 0) return rc;
        std::optional<KWinWindow> window;
        if (*resourceClass || *caption)
            window = KWinWindow{text::validUTF8(resourceClass), text::validUTF8(caption), parsedPID(pid)};
        bool changedWindow = false;
        std::function<void()> handler;
        {
            std::lock_guard lock(self->state->mutex);
            changedWindow = self->state->window != window;
            self->state->window = std::move(window);
            if (changedWindow) ++self->state->changes;
            handler = self->state->handler;
        }
        if (changedWindow && handler) handler();
        return sd_bus_reply_method_return(message, "");
    }

    // KWin restarted or quit: its scripts went with it; the next start() loads ours again. The
    // news of the owner we follow, which can come after we asked who owns the name, changes nothing.
    static int ownerChanged(sd_bus_message* message, void* data, sd_bus_error*) {
        auto* self = static_cast<Connection*>(data);
        const char* name = nullptr;
        const char* previous = nullptr;
        const char* next = nullptr;
        if (sd_bus_message_read(message, "sss", &name, &previous, &next) >= 0 && next && self->kwinOwner == next)
            return 0;
        self->loaded = false;  // nothing of ours to unload from the next KWin
        self->broken = true;
        return 0;
    }

    void run() {
        while (true) {
            int rc = sd_bus_process(bus, nullptr);
            if (rc < 0 || broken) break;
            if (rc > 0) continue;
            pollfd descriptors[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                                     {stopFd, POLLIN, 0}};
            if (::poll(descriptors, 2, -1) < 0 && errno != EINTR) break;
            if (descriptors[1].revents & POLLIN) return;
        }
        broken = true;
        std::lock_guard lock(state->mutex);
        state->running = false;
        state->window.reset();
    }

    static constexpr sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Changed", "sss", "", changed, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
};

KWinActiveWindow::KWinActiveWindow(std::string busAddress, std::filesystem::path scriptFolder,
                                   std::chrono::milliseconds replyTimeout)
    : busAddress_(std::move(busAddress)), scriptFolder_(std::move(scriptFolder)), replyTimeout_(replyTimeout),
      state_(std::make_shared<State>()) {}

KWinActiveWindow::~KWinActiveWindow() = default;

void KWinActiveWindow::setChangeHandler(std::function<void()> handler) {
    std::lock_guard lock(state_->mutex);
    state_->handler = std::move(handler);
}

std::string KWinActiveWindow::script(const std::string& busName) {
    std::string call = std::string("callDBus(\"") + busName + "\", \"" + objectPath + "\", \"" + interfaceName +
                       "\", \"" + methodName + "\", ";
    // KWin 6 names windows `window`, KWin 5 `client`; everything goes to D-Bus as text.
    return "// Tells Morrowlake which window is active; Morrowlake loads and unloads it.\n"
           "(function () {\n"
           "    var watched = null;\n"
           "    function report() {\n"
           "        var w = watched;\n"
           "        " + call + "w ? String(w.resourceClass) : \"\", w ? String(w.caption) : \"\",\n"
           "                 w && w.pid ? String(w.pid) : \"\");\n"
           "    }\n"
           "    function follow(window) {\n"
           "        if (watched && watched.captionChanged) watched.captionChanged.disconnect(report);\n"
           "        watched = window || null;\n"
           "        if (watched && watched.captionChanged) watched.captionChanged.connect(report);\n"
           "        report();\n"
           "    }\n"
           "    if (workspace.windowActivated) workspace.windowActivated.connect(follow);\n"
           "    else workspace.clientActivated.connect(follow);\n"
           "    follow(workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient);\n"
           "})();\n";
}

bool KWinActiveWindow::start() {
    if (connection_ && !connection_->broken) return true;
    connection_.reset();
    {
        std::lock_guard lock(state_->mutex);
        state_->running = false;
        state_->window.reset();
    }
    auto opened = std::make_unique<Connection>(state_);
    if (busAddress_.empty()) {
        if (sd_bus_open_user(&opened->bus) < 0) return false;
    } else {
        if (sd_bus_new(&opened->bus) < 0) return false;
        sd_bus_set_address(opened->bus, busAddress_.c_str());
        sd_bus_set_bus_client(opened->bus, 1);
        if (sd_bus_start(opened->bus) < 0) return false;
    }
    sd_bus_set_method_call_timeout(opened->bus, static_cast<uint64_t>(replyTimeout_.count()) * 1000);
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(opened->bus, &unique) < 0 || !unique) return false;
    if (sd_bus_add_object_vtable(opened->bus, &opened->slot, objectPath, interfaceName, Connection::vtable,
                                 opened.get()) < 0)
        return false;

    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    auto call = [&](const char* service, const char* path, const char* interface, const char* method,
                    const char* types, auto... arguments) {
        sd_bus_error_free(&error);
        if (reply) reply = sd_bus_message_unref(reply);
        return sd_bus_call_method(opened->bus, service, path, interface, method, &error, &reply, types,
                                  arguments...) >= 0;
    };
    auto finish = [&](bool result) {
        sd_bus_error_free(&error);
        if (reply) reply = sd_bus_message_unref(reply);
        return result;
    };

    if (sd_bus_add_match(opened->bus, &opened->ownerWatch,
                         "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                         "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.kde.KWin'",
                         Connection::ownerChanged, opened.get()) < 0)
        return false;
    const char* owner = nullptr;
    if (!call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner", "s",
              kwinService) ||
        sd_bus_message_read(reply, "s", &owner) < 0 || !owner)
        return finish(false);
    opened->kwinOwner = owner;

    std::error_code ignored;
    if (!std::filesystem::exists(scriptFolder_, ignored)) {
        std::filesystem::create_directories(scriptFolder_, ignored);
        ::chmod(scriptFolder_.c_str(), 0700);
    }
    std::filesystem::path file = scriptFolder_ / (std::string(pluginName) + ".js");
    if (!writeScript(file, script(unique))) return finish(false);

    // A script left by an earlier run that ended badly goes first: KWin keeps one per name.
    int loaded = 0;
    if (call(kwinService, scriptingPath, scriptingInterface, "isScriptLoaded", "s", pluginName) &&
        sd_bus_message_read(reply, "b", &loaded) >= 0 && loaded)
        call(kwinService, scriptingPath, scriptingInterface, "unloadScript", "s", pluginName);
    int32_t id = -1;
    if (!call(kwinService, scriptingPath, scriptingInterface, "loadScript", "ss", file.c_str(), pluginName) ||
        sd_bus_message_read(reply, "i", &id) < 0 || id < 0)
        return finish(false);
    opened->loaded = true;
    // KWin 6 puts the script at /Scripting/Script<id>, KWin 5 at /<id>.
    std::string path = "/Scripting/Script" + std::to_string(id);
    if (!call(kwinService, path.c_str(), "org.kde.kwin.Script", "run", "")) {
        path = "/" + std::to_string(id);
        if (!call(kwinService, path.c_str(), "org.kde.kwin.Script", "run", "")) return finish(false);
    }
    finish(true);

    opened->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (opened->stopFd < 0) return false;
    {
        std::lock_guard lock(state_->mutex);
        state_->running = true;
    }
    opened->thread = std::thread([connection = opened.get()] { connection->run(); });
    connection_ = std::move(opened);
    return true;
}

bool KWinActiveWindow::isRunning() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

std::optional<KWinWindow> KWinActiveWindow::active() const {
    std::lock_guard lock(state_->mutex);
    return state_->window;
}

uint64_t KWinActiveWindow::changes() const {
    std::lock_guard lock(state_->mutex);
    return state_->changes;
}

}  // namespace morrowlake::platform::kwin
