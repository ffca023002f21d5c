#include "XvfbServer.hpp"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace morrowlake::testing {
namespace {

// Waits for `fd` to become readable; false after `milliseconds` (a failure guard, not a measure).
bool readable(int fd, int milliseconds) {
    pollfd descriptor{fd, POLLIN, 0};
    return ::poll(&descriptor, 1, milliseconds) > 0;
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

XvfbServer::XvfbServer() {
    auto binary = program();
    if (!binary) throw std::runtime_error("Xvfb is not installed");
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const std::string fd = std::to_string(fds[1]);  // nothing allocates after the fork
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::close(fds[0]);
        int quiet = ::open("/dev/null", O_RDWR);
        if (quiet >= 0) {
            ::dup2(quiet, 0);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
        }
        // The server picks the first free display itself and writes its number to the pipe
        // once it listens.
        ::execl(binary->c_str(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (readable(fds[0], 30000) && ::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (number.empty()) {
        stop();
        throw std::runtime_error("Xvfb did not report a display");
    }
    display_ = ":" + number;
    // Poll until a client gets through.
    for (int attempt = 0; attempt < 300; ++attempt) {
        xcb_connection_t* probe = xcb_connect(display_.c_str(), nullptr);
        bool ok = xcb_connection_has_error(probe) == 0;
        xcb_disconnect(probe);
        if (ok) return;
        readable(-1, 10);
    }
    stop();
    throw std::runtime_error("Xvfb accepts no connections");
}

XvfbServer::~XvfbServer() { stop(); }

void XvfbServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace morrowlake::testing
