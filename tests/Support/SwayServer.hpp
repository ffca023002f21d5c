#pragma once

// A headless sway for one test or benchmark, with foot terminals as its clients. Header-only so
// the benchmarks can start one too.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace morrowlake::testing {

inline std::optional<std::string> programOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    std::stringstream parts(list);
    std::string folder;
    while (std::getline(parts, folder, ':')) {
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

// sway refuses to run as root: as root it runs as nobody (through setpriv) in a runtime folder
// nobody owns, and the test's own clients, root, reach its socket by path. The compositor and
// its clients are killed when the object goes.
class SwayServer {
public:
    // Why a sway test cannot run here; none when sway, foot and (as root) setpriv are installed.
    static std::optional<std::string> unavailable() {
        if (!programOnPath("sway")) return "sway is not installed (scripts/setup installs it)";
        if (!programOnPath("foot")) return "foot is not installed (scripts/setup installs it)";
        if (::geteuid() == 0 && !programOnPath("setpriv")) return "setpriv is not installed";
        return std::nullopt;
    }

    // Throws std::runtime_error when sway does not come up.
    SwayServer() {
        char pattern[] = "/tmp/morrowlake-sway-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        ::chmod(root_.c_str(), 0755);  // nobody reads the config and enters its runtime folder
        runtime_ = root_ / "compositor";
        clientRuntime_ = root_ / "clients";
        std::filesystem::create_directory(runtime_);
        std::filesystem::create_directory(clientRuntime_);
        ::chmod(runtime_.c_str(), 0700);
        ::chmod(clientRuntime_.c_str(), 0700);
        bool root = ::geteuid() == 0;
        if (root && ::chown(runtime_.c_str(), 65534, 65534) != 0) throw std::runtime_error("chown failed");
        config_ = root_ / "config";
        std::ofstream(config_) << "output * bg #202020 solid_color\n"
                                  "default_border none\n"
                                  "focus_on_window_activation focus\n";
        ::chmod(config_.c_str(), 0644);

        std::string xdg = "XDG_RUNTIME_DIR=" + runtime_.string();
        std::string home = "HOME=" + runtime_.string();
        std::string log = (runtime_ / "sway.log").string();
        std::string sway = *programOnPath("sway");
        std::string setpriv = root ? *programOnPath("setpriv") : std::string();
        std::string configPath = config_.string();
        std::vector<std::string> environment{xdg,
                                             home,
                                             "PATH=/usr/bin:/bin",
                                             "WLR_BACKENDS=headless",
                                             "WLR_RENDERER=pixman",
                                             "WLR_LIBINPUT_NO_DEVICES=1",
                                             "WLR_HEADLESS_OUTPUTS=1"};
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::setsid();
            int quiet = ::open("/dev/null", O_RDWR);
            if (quiet >= 0) {
                ::dup2(quiet, 0);
                ::dup2(quiet, 1);
                ::dup2(quiet, 2);
            }
            if (root)
                ::execle(setpriv.c_str(), "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                         sway.c_str(), "-c", configPath.c_str(), static_cast<char*>(nullptr), envp.data());
            else
                ::execle(sway.c_str(), "sway", "-c", configPath.c_str(), static_cast<char*>(nullptr), envp.data());
            ::_exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            findSockets();
            if (!display_.empty() && !ipc_.empty() && ipc(7, "")) return;  // GET_VERSION answers
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stop();
        std::filesystem::remove_all(root_);
        throw std::runtime_error("sway did not start headless");
    }

    ~SwayServer() {
        for (pid_t client : clients_) {
            ::kill(client, SIGKILL);
            ::waitpid(client, nullptr, 0);
        }
        stop();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    SwayServer(const SwayServer&) = delete;
    SwayServer& operator=(const SwayServer&) = delete;

    // The compositor's socket, as an absolute path (a WAYLAND_DISPLAY value).
    const std::string& display() const { return display_; }
    // A folder the test may use, readable by everyone.
    const std::filesystem::path& folder() const { return root_; }

    // Runs sway commands ("[app_id=alpha] focus"); true when every one succeeded.
    bool command(const std::string& commands) {
        auto reply = ipc(0, commands);
        return reply && reply->find("\"success\": false") == std::string::npos &&
               reply->find("\"success\":false") == std::string::npos;
    }

    // A foot terminal with this app id and title running `script` under /bin/sh; its pid.
    pid_t launchFoot(const std::string& appID, const std::string& title, const std::string& script) {
        std::string foot = *programOnPath("foot");
        std::string xdg = "XDG_RUNTIME_DIR=" + clientRuntime_.string();
        std::string wayland = "WAYLAND_DISPLAY=" + display_;
        std::string home = "HOME=" + clientRuntime_.string();
        std::string appArgument = "--app-id=" + appID;
        std::string titleArgument = "--title=" + title;
        std::vector<std::string> environment{xdg, wayland, home, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            int quiet = ::open("/dev/null", O_RDWR);
            if (quiet >= 0) {
                ::dup2(quiet, 0);
                ::dup2(quiet, 1);
                ::dup2(quiet, 2);
            }
            ::execle(foot.c_str(), "foot", appArgument.c_str(), titleArgument.c_str(), "sh", "-c", script.c_str(),
                     static_cast<char*>(nullptr), envp.data());
            ::_exit(127);
        }
        clients_.push_back(pid);
        return pid;
    }

    // Ends the compositor now: its clients' connections break.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }

private:
    void findSockets() {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(runtime_, error)) {
            std::string name = entry.path().filename().string();
            if (!entry.is_socket(error)) continue;
            if (name.rfind("wayland-", 0) == 0) display_ = entry.path().string();
            if (name.rfind("sway-ipc.", 0) == 0) ipc_ = entry.path().string();
        }
    }

    // One i3-ipc message and its reply's payload; none when the socket does not answer.
    std::optional<std::string> ipc(uint32_t type, const std::string& payload) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return std::nullopt;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, ipc_.c_str(), sizeof address.sun_path - 1);
        std::optional<std::string> reply;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            std::string message = "i3-ipc";
            auto length = static_cast<uint32_t>(payload.size());
            message.append(reinterpret_cast<const char*>(&length), 4);
            message.append(reinterpret_cast<const char*>(&type), 4);
            message += payload;
            if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size())) {
                char header[14];
                if (readAll(fd, header, sizeof header)) {
                    uint32_t size = 0;
                    std::memcpy(&size, header + 6, 4);
                    std::string body(size, '\0');
                    if (readAll(fd, body.data(), size)) reply = std::move(body);
                }
            }
        }
        ::close(fd);
        return reply;
    }

    static bool readAll(int fd, char* data, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            pollfd descriptor{fd, POLLIN, 0};
            if (::poll(&descriptor, 1, 10000) <= 0) return false;  // a failure guard, not a measure
            ssize_t got = ::read(fd, data + done, size - done);
            if (got <= 0) return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

    std::filesystem::path root_;
    std::filesystem::path runtime_;
    std::filesystem::path clientRuntime_;
    std::filesystem::path config_;
    std::string display_;
    std::string ipc_;
    pid_t pid_ = -1;
    std::vector<pid_t> clients_;
};

}  // namespace morrowlake::testing
