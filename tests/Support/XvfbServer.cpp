#include "XvfbServer.hpp"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace morrowlake::testing {
namespace {

constexpr int maximumDisplay = 1000;
constexpr int maximumLaunches = 20;

// Waits for `fd` to become readable; false after `milliseconds` (a failure guard, not a measure).
bool readable(int fd, int milliseconds) {
    pollfd descriptor{fd, POLLIN, 0};
    return ::poll(&descriptor, 1, milliseconds) > 0;
}

std::string socketPath(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

// Binds the display's abstract socket name, the one X servers on Linux take first; -1 when
// another holds it.
int reserve(int number) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = socketPath(number);
    std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] = 0: abstract
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A server without an abstract socket may still listen on the socket file.
bool socketFileAnswers(int number) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath(number);
    std::memcpy(address.sun_path, path.data(), path.size());
    bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

}  // namespace

std::optional<std::string> XvfbServer::program() {
    const char* path = std::getenv("PATH");
    std::string_view list = path ? path : "/usr/bin:/bin";
    while (true) {
        std::size_t end = list.find(':');
        std::filesystem::path candidate = std::filesystem::path(std::string(list.substr(0, end))) / "Xvfb";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return std::nullopt;
}

XvfbServer::XvfbServer(std::string screen) : screen_(std::move(screen)) {
    auto binary = program();
    if (!binary) throw std::runtime_error("Xvfb is not installed");
    int launches = 0;
    for (int number = 0; number < maximumDisplay && launches < maximumLaunches; ++number) {
        reservation_ = reserve(number);
        if (reservation_ < 0) continue;
        if (!socketFileAnswers(number)) {
            ++launches;
            if (launch(*binary, number)) break;
        }
        ::close(reservation_);
        reservation_ = -1;
    }
    if (reservation_ < 0) throw std::runtime_error("Xvfb did not start on any free display");

    // Poll until a client gets through.
    for (int attempt = 0; attempt < 300; ++attempt) {
        xcb_connection_t* probe = xcb_connect(display_.c_str(), nullptr);
        bool ok = xcb_connection_has_error(probe) == 0;
        xcb_disconnect(probe);
        if (ok) return;
        readable(-1, 10);
    }
    stop();
    ::close(reservation_);
    throw std::runtime_error("Xvfb accepts no connections");
}

bool XvfbServer::launch(const std::string& binary, int number) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string fd = std::to_string(fds[1]);  // nothing allocates after the fork
    const std::string display = ":" + std::to_string(number);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::close(fds[0]);
        ::fcntl(fds[1], F_SETFD, 0);  // the one descriptor the server keeps
        int quiet = ::open("/dev/null", O_RDWR);
        if (quiet >= 0) {
            ::dup2(quiet, 0);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
        }
        // The server writes its number to the pipe once it listens. "local" is the abstract
        // socket, which this object holds.
        ::execl(binary.c_str(), "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp",
                "-nolisten", "local", "-noreset", "-screen", "0", screen_.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string reported;
    char c = 0;
    while (readable(fds[0], 30000) && ::read(fds[0], &c, 1) == 1 && c != '\n') reported.push_back(c);
    ::close(fds[0]);
    if (reported != std::to_string(number)) {
        stop();  // it ended (the number was taken after all) or hangs
        return false;
    }
    display_ = display;
    return true;
}

XvfbServer::~XvfbServer() {
    stop();
    if (reservation_ >= 0) ::close(reservation_);
}

void XvfbServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace morrowlake::testing
