#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace morrowlake::testing {

// Loopback connections that send `opening` (nothing by default, or the start of a head that
// never ends) and are opened again the moment the server closes one, all polled by one thread:
// a local program trying to keep every slot of a server.
class ConnectionHolders {
public:
    ConnectionHolders(int64_t port, size_t count, std::string opening = {})
        : opening_(std::move(opening)), thread_([this, port, count] { hold(port, count); }) {}
    ~ConnectionHolders() {
        stop_ = true;
        thread_.join();
    }
    ConnectionHolders(const ConnectionHolders&) = delete;
    ConnectionHolders& operator=(const ConnectionHolders&) = delete;

    // Connections the server closed and that were opened again.
    int64_t reopened() const { return reopened_; }

private:
    int connectTo(int64_t port) const {
        const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && !opening_.empty()) {
            ::send(descriptor, opening_.data(), opening_.size(), MSG_NOSIGNAL);
        }
        return descriptor;
    }

    void hold(int64_t port, size_t count) {
        std::vector<pollfd> held(count);
        for (pollfd& one : held) one = {connectTo(port), POLLIN, 0};
        while (!stop_) {
            if (::poll(held.data(), held.size(), 20) <= 0) continue;
            for (pollfd& one : held) {
                if (!one.revents) continue;
                char piece[4096];
                const ssize_t read = ::recv(one.fd, piece, sizeof piece, MSG_DONTWAIT);
                if (read > 0 || (read < 0 && errno == EAGAIN)) continue;  // an answer, or nothing yet
                ::close(one.fd);
                one.fd = connectTo(port);
                ++reopened_;
            }
        }
        for (pollfd& one : held) ::close(one.fd);
    }

    const std::string opening_;
    std::atomic<bool> stop_ = false;
    std::atomic<int64_t> reopened_ = 0;
    std::thread thread_;
};

}  // namespace morrowlake::testing
