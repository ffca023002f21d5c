#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "Access/HTTPConnection.hpp"
#include "Access/HTTPRouter.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Core/Concurrency/AsyncEvent.hpp"
#include "Core/Concurrency/BootClock.hpp"
#include "Core/Concurrency/Timer.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

class MCPResponding;

// Signals the end of one listener: set once its accept loop has stopped. Safe from any thread.
class ListenerCancellation {
public:
    // Every waiter resumes once, on its own executor.
    void finish() { finished_.set(); }
    bool isFinished() const { return finished_.isSet(); }
    // Returns at once when finished already.
    asio::awaitable<void> wait() { return finished_.wait(); }

private:
    AsyncEvent finished_;
};

// Resumes a suspended start() exactly once, normally or with an error, whichever report comes
// first; later reports do nothing. A caller that waits after the report resumes at once.
class ContinuationBox {
public:
    void succeed();
    // Whether this call was the one that decided.
    bool fail(std::exception_ptr error);
    // Rethrows the failure.
    asio::awaitable<void> wait();

private:
    std::mutex lock_;
    bool decided_ = false;
    std::exception_ptr failure_;
    AsyncEvent resumed_;
};

// Refused and evicted connections, written as counts once per window instead of a line each:
// a flood would otherwise write tens of thousands of lines and push the application's own
// messages out of the journal's rate limit. Used on one strand only.
class RefusalLog : public std::enable_shared_from_this<RefusalLog> {
public:
    static constexpr double windowSeconds = 10;

    // The window's timer runs on `strand`. Make it with std::make_shared.
    RefusalLog(std::shared_ptr<TimerFactory> timers, asio::any_io_executor strand);

    // Each opens a window when none is open; it is written when the window ends.
    void refused();
    void evicted();
    // Writes and closes the open window now.
    void flush();

private:
    void count(int64_t& counter);
    void write();
    static asio::awaitable<void> closeWindow(std::shared_ptr<RefusalLog> self, std::shared_ptr<Timer> window);

    std::shared_ptr<TimerFactory> timers_;
    asio::any_io_executor strand_;
    std::shared_ptr<Timer> window_;
    int64_t refused_ = 0;
    int64_t evicted_ = 0;
};

// The loopback HTTP/1.1 server of the local API: one listener on 127.0.0.1 (never the IPv6
// loopback), one request per connection, at most `maxConnections` of them answered at once
// and up to `maxOpen` open while their heads arrive; with every place taken a newcomer evicts
// the slow connection that has waited longest since its last byte (ConnectionGate). Bind and
// listen are synchronous, so start() is ready or failed at once.
// Make it with std::make_shared and call stop() before letting it go.
class LocalHTTPServer final : public Actor, public std::enable_shared_from_this<LocalHTTPServer> {
public:
    static constexpr double defaultReadTimeout = 5;
    static constexpr int64_t defaultMaxConnections = 32;

    // Why start() failed; what() reads "The local API could not start: " and the message.
    class ServerError : public MorrowlakeError {
    public:
        static ServerError failed(std::string message) { return ServerError(std::move(message)); }
        const std::string& message() const { return message_; }

    private:
        explicit ServerError(std::string message);
        std::string message_;
    };

    // The port is kept as given and clamped when binding; a limit below 1 counts as 1, a
    // `maxOpen` of 0 as ConnectionGate::defaultCapacity. Connections run on strands of
    // `context.executor`, the router on `context.blocking`.
    LocalHTTPServer(ActorContext context, HTTPRouter router, std::shared_ptr<MCPResponding> handler, int64_t port,
                    double readTimeout = defaultReadTimeout, int64_t maxConnections = defaultMaxConnections,
                    int64_t maxOpen = 0);
    ~LocalHTTPServer() override;

    // Binds and starts accepting; returns at once when a listener is there already. Throws
    // ServerError; a failed start leaves nothing bound.
    asio::awaitable<void> start();
    // Closes the listener and waits until its accept loop has ended. Admitted connections
    // are left to finish their exchange. Never throws.
    asio::awaitable<void> stop();

    bool isRunning() const { return port().has_value(); }
    // The bound port while running.
    std::optional<int64_t> port() const;

    int64_t requestedPort() const { return requestedPort_; }
    double readTimeout() const { return readTimeout_; }
    const std::shared_ptr<ConnectionGate>& gate() const { return gate_; }

    // 0 … 65535; 0 lets the system choose.
    static int64_t clampedPort(int64_t port);
    // A listening, close-on-exec TCP socket on 127.0.0.1:port with address reuse (never port
    // sharing: another program could take the port and collect tokens). Throws ServerError.
    static std::shared_ptr<asio::ip::tcp::acceptor> openListener(const asio::any_io_executor& executor,
                                                                 int64_t port);

private:
    // What the accept loop hands every connection.
    struct Admission {
        ActorContext context;
        std::shared_ptr<ConnectionGate> gate;
        std::shared_ptr<const HTTPRouter> router;
        std::shared_ptr<MCPResponding> handler;
        double readTimeout;
        std::shared_ptr<RefusalLog> refusals;

        void admit(int descriptor, BootClock::time_point accepted) const;
    };

    static asio::awaitable<void> startBody(std::shared_ptr<LocalHTTPServer> self);
    static asio::awaitable<void> stopBody(std::shared_ptr<LocalHTTPServer> self);
    static asio::awaitable<void> acceptLoop(std::shared_ptr<asio::ip::tcp::acceptor> listener,
                                            std::shared_ptr<ListenerCancellation> cancellation, Admission admission);

    const HTTPRouter router_;
    const std::shared_ptr<MCPResponding> handler_;
    const int64_t requestedPort_;
    const double readTimeout_;
    const std::shared_ptr<ConnectionGate> gate_;
    const std::shared_ptr<RefusalLog> refusals_;
    // On the strand.
    std::shared_ptr<asio::ip::tcp::acceptor> listener_;
    std::shared_ptr<ListenerCancellation> cancellation_;
    mutable std::mutex portLock_;
    std::optional<int64_t> resolvedPort_;
};

}  // namespace morrowlake
