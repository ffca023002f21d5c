#include "App/Shell/ApplicationInstance.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "App/Shell/MainThread.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

constexpr auto handOverRetry = std::chrono::milliseconds(2000);
constexpr auto handOverStep = std::chrono::milliseconds(50);

std::optional<InstanceLease>& heldLease() {
    static std::optional<InstanceLease> lease;
    return lease;
}

struct Listener {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::string identifier;
};
Listener& listener() {
    static Listener value;
    return value;
}

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    return true;
}

std::optional<ucred> peerOf(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
    return credentials;
}

std::string reopenLine(std::string_view identifier) {
    return std::string(ApplicationInstance::reopen) + " " + std::string(identifier) + "\n";
}

// A connection to the running copy's socket, only when the listener is this user's and not us.
int connectToRunningCopy(const std::filesystem::path& path, pid_t* peerPid) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    auto peer = peerOf(fd);
    if (!peer || peer->uid != ::getuid() || peer->pid == ::getpid()) {
        ::close(fd);
        return -1;
    }
    if (peerPid) *peerPid = peer->pid;
    return fd;
}

bool sendReopen(std::string_view identifier, const std::optional<std::filesystem::path>& root) {
    int fd = connectToRunningCopy(ApplicationInstance::socketPath(identifier, root), nullptr);
    if (fd < 0) return false;
    std::string line = reopenLine(identifier);
    bool sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return sent;
}

// The running copy may still be starting: its socket appears a moment after its lease.
bool handOver(std::string_view identifier, const std::optional<std::filesystem::path>& root) {
    auto deadline = std::chrono::steady_clock::now() + handOverRetry;
    while (true) {
        if (sendReopen(identifier, root)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(handOverStep);
    }
}

void serveConnection(int client) {
    auto peer = peerOf(client);
    if (!peer || peer->uid != ::getuid()) {
        ::close(client);
        return;
    }
    timeval timeout{0, 500000};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string received;
    char buffer[256];
    while (received.size() < 512 && received.find('\n') == std::string::npos) {
        ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        received.append(buffer, static_cast<size_t>(count));
    }
    ::close(client);
    if (received == reopenLine(listener().identifier)) {
        MainThread::post([] { MainWindowOpener::openMainWindow(); });
    }
}

bool startListening(std::string_view identifier, const std::filesystem::path& path) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return false;
    ::unlink(path.c_str());  // a stale socket of an earlier copy; we hold the lease now
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    ::chmod(path.c_str(), 0600);
    auto& state = listener();
    state.fd = fd;
    state.identifier = std::string(identifier);
    state.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(state.notifier.get(), &QSocketNotifier::activated, [fd] {
        while (true) {
            int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) break;
            serveConnection(client);
        }
    });
    return true;
}

}  // namespace

std::optional<std::filesystem::path> ApplicationInstance::runtimeRoot() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::filesystem::path(runtime);
    return std::nullopt;
}

std::filesystem::path ApplicationInstance::socketPath(std::string_view identifier,
                                                      const std::optional<std::filesystem::path>& root) {
    auto base = root ? *root : InstanceLease::perUserFolder();
    return base / "morrowlake-instances" / std::string(identifier) / socketName;
}

std::optional<pid_t> ApplicationInstance::existingApplication(std::string_view identifier,
                                                              const std::optional<std::filesystem::path>& root) {
    pid_t pid = 0;
    int fd = connectToRunningCopy(socketPath(identifier, root), &pid);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return pid;
}

ApplicationInstance::Outcome ApplicationInstance::claim(std::string_view identifier,
                                                        const std::optional<std::filesystem::path>& root) {
    if (existingApplication(identifier, root)) {
        handOver(identifier, root);
        return Outcome::handedOver;
    }
    try {
        auto lease = InstanceLease::application(identifier, root);
        heldLease().reset();
        heldLease().emplace(std::move(lease));
        if (!startListening(identifier, socketPath(identifier, root))) {
            Log::app().error("Cannot listen for a second copy: %{public}s", {std::strerror(errno)});
        }
        return Outcome::instance;
    } catch (const LeaseError& error) {
        if (error.kind() == LeaseError::Kind::alreadyRunning) {
            if (!handOver(identifier, root)) {
                Log::app().notice("The running copy did not answer the reopen request");
            }
            return Outcome::handedOver;
        }
        if (existingApplication(identifier, root)) {
            handOver(identifier, root);
            return Outcome::handedOver;
        }
        Log::app().error("Cannot acquire application instance: %{private}s", {std::string(error.what())});
        return Outcome::failed;
    } catch (const std::exception& error) {
        if (existingApplication(identifier, root)) {
            handOver(identifier, root);
            return Outcome::handedOver;
        }
        Log::app().error("Cannot acquire application instance: %{private}s", {std::string(error.what())});
        return Outcome::failed;
    }
}

void ApplicationInstance::claimOrExit() {
    switch (claim(defaultIdentifier, runtimeRoot())) {
    case Outcome::instance: return;
    case Outcome::handedOver: std::exit(0);
    case Outcome::failed: std::exit(1);
    }
}

void ApplicationInstance::releaseForTesting() {
    auto& state = listener();
    state.notifier.reset();
    if (state.fd >= 0) ::close(state.fd);
    state.fd = -1;
    heldLease().reset();
}

}  // namespace morrowlake
