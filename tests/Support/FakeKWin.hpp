#pragma once

#include "Platform/Linux/KWin/KWinActiveWindow.hpp"

#include <systemd/sd-bus.h>

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace morrowlake::testing {

using platform::kwin::KWinActiveWindow;

// KWin's scripting interface as the script contract sees it, on a private bus: loadScript,
// isScriptLoaded, unloadScript and a script's run, after which it reports the active window the
// way the script's callDBus does, from KWin's own connection. kwin_wayland itself needs a GPU-less
// virtual session that does not start here.
class FakeKWin {
public:
    explicit FakeKWin(const std::string& address) {
        if (sd_bus_new(&bus_) < 0) return;
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0) return;
        if (sd_bus_add_object_vtable(bus_, nullptr, "/Scripting", "org.kde.kwin.Scripting", scripting, this) < 0) return;
        for (int id = 1; id <= 3; ++id) {
            std::string path = "/Scripting/Script" + std::to_string(id);
            if (sd_bus_add_object_vtable(bus_, nullptr, path.c_str(), "org.kde.kwin.Script", script, this) < 0) return;
        }
        if (sd_bus_add_object_vtable(bus_, nullptr, "/Test", "com.morrowlake.Test", test, this) < 0) return;
        if (sd_bus_request_name(bus_, "org.kde.KWin", 0) < 0) return;
        ready_ = true;
        thread_ = std::thread([this] {
            while (!stopping_) {
                int rc = sd_bus_process(bus_, nullptr);
                if (rc < 0) break;
                if (rc == 0) sd_bus_wait(bus_, 20'000);
            }
        });
    }
    ~FakeKWin() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        if (bus_) sd_bus_flush_close_unref(bus_);
    }

    bool ready() const { return ready_; }

    // What the script would report at its run.
    void setActive(std::string resourceClass, std::string caption, std::string pid) {
        std::lock_guard lock(mutex_);
        active_ = {std::move(resourceClass), std::move(caption), std::move(pid)};
    }

    struct Record {
        std::vector<std::string> calls;  // "loadScript <plugin>", "run 1", "unloadScript <plugin>", …
        std::string scriptPath;
        std::string scriptText;
        int scriptMode = 0;
    };
    Record record() {
        std::lock_guard lock(mutex_);
        return record_;
    }

private:
    // The script's callDBus target: the first quoted argument of its call.
    std::string target() {
        std::size_t start = record_.scriptText.find("callDBus(\"");
        if (start == std::string::npos) return {};
        start += 10;
        return record_.scriptText.substr(start, record_.scriptText.find('"', start) - start);
    }

    void report(const std::array<std::string, 3>& window) {
        std::string to = target();
        const std::string& text = record_.scriptText;
        // The script's own call names our object, interface and method.
        if (text.find("\"/com/morrowlake/ActiveWindow\", \"com.morrowlake.ActiveWindow1\", \"Changed\"") ==
            std::string::npos)
            return;
        sd_bus_call_method_async(bus_, nullptr, to.c_str(), KWinActiveWindow::objectPath,
                                 KWinActiveWindow::interfaceName, KWinActiveWindow::methodName, nullptr, nullptr,
                                 "sss", window[0].c_str(), window[1].c_str(), window[2].c_str());
    }

    static int loadScript(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<FakeKWin*>(data);
        const char* path = nullptr;
        const char* plugin = nullptr;
        if (sd_bus_message_read(m, "ss", &path, &plugin) < 0) return -EINVAL;
        std::lock_guard lock(self->mutex_);
        self->record_.calls.push_back(std::string("loadScript ") + plugin);
        self->record_.scriptPath = path;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        self->record_.scriptText = text.str();
        struct stat status {};
        if (::stat(path, &status) == 0) self->record_.scriptMode = static_cast<int>(status.st_mode & 0777);
        self->loaded_ = true;
        return sd_bus_reply_method_return(m, "i", ++self->nextID_);
    }
    static int isScriptLoaded(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<FakeKWin*>(data);
        std::lock_guard lock(self->mutex_);
        self->record_.calls.push_back("isScriptLoaded");
        return sd_bus_reply_method_return(m, "b", self->loaded_ ? 1 : 0);
    }
    static int unloadScript(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<FakeKWin*>(data);
        const char* plugin = nullptr;
        if (sd_bus_message_read(m, "s", &plugin) < 0) return -EINVAL;
        std::lock_guard lock(self->mutex_);
        self->record_.calls.push_back(std::string("unloadScript ") + plugin);
        bool was = self->loaded_;
        self->loaded_ = false;
        return sd_bus_reply_method_return(m, "b", was ? 1 : 0);
    }
    static int run(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<FakeKWin*>(data);
        std::lock_guard lock(self->mutex_);
        self->record_.calls.push_back(std::string("run ") + sd_bus_message_get_path(m));
        self->report(self->active_);  // once at load
        return sd_bus_reply_method_return(m, "");
    }
    // The test's way to make the "script" report a change.
    static int forward(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<FakeKWin*>(data);
        const char* a = nullptr;
        const char* b = nullptr;
        const char* c = nullptr;
        if (sd_bus_message_read(m, "sss", &a, &b, &c) < 0) return -EINVAL;
        std::lock_guard lock(self->mutex_);
        self->report({a, b, c});
        return sd_bus_reply_method_return(m, "");
    }

    static constexpr sd_bus_vtable scripting[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("loadScript", "ss", "i", loadScript, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("isScriptLoaded", "s", "b", isScriptLoaded, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("unloadScript", "s", "b", unloadScript, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    static constexpr sd_bus_vtable script[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("run", "", "", run, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    static constexpr sd_bus_vtable test[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Report", "sss", "", forward, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    sd_bus* bus_ = nullptr;
    bool ready_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    Record record_;
    std::array<std::string, 3> active_;
    bool loaded_ = false;
    int32_t nextID_ = 0;
};

// A plain client of the private bus, for the test's own calls.
class BusClient {
public:
    explicit BusClient(const std::string& address) {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        sd_bus_start(bus_);
    }
    ~BusClient() { sd_bus_flush_close_unref(bus_); }

    // The error name of the call, empty when it succeeded.
    std::string call(const char* to, const char* path, const char* interface, const char* method, const char* a,
                     const char* b, const char* c) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int rc = sd_bus_call_method(bus_, to, path, interface, method, &error, nullptr, "sss", a, b, c);
        std::string name = rc < 0 ? (error.name ? error.name : "failed") : "";
        sd_bus_error_free(&error);
        return name;
    }

private:
    sd_bus* bus_ = nullptr;
};

}  // namespace morrowlake::testing
