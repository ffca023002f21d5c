#include "Access/LocalHTTPServer.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/dispatch.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "Core/Foundation/Log.hpp"

namespace morrowlake {
namespace {

enum class AcceptResult { accepted, retry, pause, stop };

void logListening(int64_t port) { Log::access().notice("Local API listening on 127.0.0.1:%{public}ld", {port}); }

void logStopped() { Log::access().notice("Local API stopped"); }

void logRefused(int64_t count) {
    Log::access().error("Refused %{public}ld connections in the last 10 s: all slots busy", {count});
}

void logEvicted(int64_t count) {
    Log::access().error("Evicted %{public}ld waiting connections in the last 10 s: all slots busy", {count});
}

void logAcceptFailure(int error) { Log::access().error("Could not accept a connection: %{public}s", {std::strerror(error)}); }

void logListenerFailure(const std::error_code& error) {
    Log::access().error("The local API stopped listening: %{public}s", {error.message()});
}

void logConnectionFailure(const std::error_code& error) {
    Log::access().error("Could not take over a connection: %{public}s", {error.message()});
}

// One pending connection, close-on-exec from the start (asio's own accept sets no flag).
AcceptResult acceptOne(int listener, int& descriptor) {
    descriptor = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (descriptor >= 0) return AcceptResult::accepted;
    switch (errno) {
    case EAGAIN:
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
    case EINTR:
    case ECONNABORTED:
    case EPROTO: return AcceptResult::retry;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM: logAcceptFailure(errno); return AcceptResult::pause;
    default: logAcceptFailure(errno); return AcceptResult::stop;
    }
}

}  // namespace

// MARK: - Continuation box

void ContinuationBox::succeed() {
    {
        std::lock_guard guard(lock_);
        if (decided_) return;
        decided_ = true;
    }
    resumed_.set();
}

bool ContinuationBox::fail(std::exception_ptr error) {
    {
        std::lock_guard guard(lock_);
        if (decided_) return false;
        decided_ = true;
        failure_ = std::move(error);
    }
    resumed_.set();
    return true;
}

asio::awaitable<void> ContinuationBox::wait() {
    co_await resumed_.wait();
    std::exception_ptr failure;
    {
        std::lock_guard guard(lock_);
        failure = failure_;
    }
    if (failure) std::rethrow_exception(failure);
}

// MARK: - Refusal log

RefusalLog::RefusalLog(std::shared_ptr<TimerFactory> timers, asio::any_io_executor strand)
    : timers_(timers ? std::move(timers) : BootTimerFactory::shared()), strand_(std::move(strand)) {}

void RefusalLog::refused() { count(refused_); }

void RefusalLog::evicted() { count(evicted_); }

void RefusalLog::count(int64_t& counter) {
    ++counter;
    if (window_) return;
    window_ = timers_->makeTimer(strand_);
    asio::co_spawn(strand_, closeWindow(shared_from_this(), window_), asio::detached);
}

asio::awaitable<void> RefusalLog::closeWindow(std::shared_ptr<RefusalLog> self, std::shared_ptr<Timer> window) {
    co_await window->wait(windowSeconds);
    // A flush has written this window already and may have opened the next.
    if (self->window_ != window) co_return;
    self->window_.reset();
    self->write();
}

void RefusalLog::flush() {
    if (std::shared_ptr<Timer> window = std::exchange(window_, nullptr)) window->cancel();
    write();
}

void RefusalLog::write() {
    if (refused_ > 0) logRefused(std::exchange(refused_, 0));
    if (evicted_ > 0) logEvicted(std::exchange(evicted_, 0));
}

// MARK: - Server

LocalHTTPServer::ServerError::ServerError(std::string message)
    : MorrowlakeError("The local API could not start: " + message), message_(std::move(message)) {}

LocalHTTPServer::LocalHTTPServer(ActorContext context, HTTPRouter router, std::shared_ptr<MCPResponding> handler,
                                 int64_t port, double readTimeout, int64_t maxConnections,
                                 int64_t maxOpen)
    : Actor(std::move(context)),
      router_(std::move(router)),
      handler_(std::move(handler)),
      requestedPort_(port),
      readTimeout_(readTimeout),
      gate_(std::make_shared<ConnectionGate>(maxConnections, maxOpen)),
      refusals_(std::make_shared<RefusalLog>(this->context().timers, strand())) {}

LocalHTTPServer::~LocalHTTPServer() {
    // Not stopped: close on the strand, where the accept loop uses it.
    if (listener_) {
        auto close = [listener = listener_] {
            std::error_code ignored;
            listener->close(ignored);
        };
        asio::post(strand(), std::move(close));
    }
}

std::optional<int64_t> LocalHTTPServer::port() const {
    std::lock_guard guard(portLock_);
    return resolvedPort_;
}

int64_t LocalHTTPServer::clampedPort(int64_t port) { return port < 0 ? 0 : port > 65535 ? 65535 : port; }

std::shared_ptr<asio::ip::tcp::acceptor> LocalHTTPServer::openListener(const asio::any_io_executor& executor,
                                                                       int64_t port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) throw ServerError::failed(std::strerror(errno));
    auto listener = std::make_shared<asio::ip::tcp::acceptor>(executor);
    std::error_code error;
    listener->assign(asio::ip::tcp::v4(), descriptor, error);
    if (error) {
        ::close(descriptor);
        throw ServerError::failed(error.message());
    }
    // From here on the acceptor owns the descriptor and closes it when it goes.
    listener->set_option(asio::socket_base::reuse_address(true), error);
    if (!error) {
        const asio::ip::tcp::endpoint local(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
        listener->bind(local, error);
    }
    if (!error) listener->listen(asio::socket_base::max_listen_connections, error);
    // accept4 runs after each readiness wait and must never block.
    if (!error) listener->non_blocking(true, error);
    if (error) throw ServerError::failed(error.message());
    return listener;
}

asio::awaitable<void> LocalHTTPServer::start() { return onStrand(startBody(shared_from_this())); }

asio::awaitable<void> LocalHTTPServer::stop() { return onStrand(stopBody(shared_from_this())); }

asio::awaitable<void> LocalHTTPServer::startBody(std::shared_ptr<LocalHTTPServer> self) {
    if (self->listener_) co_return;  // running, or a start under way
    const int64_t port = clampedPort(self->requestedPort_);

    ContinuationBox box;
    std::shared_ptr<asio::ip::tcp::acceptor> listener;
    try {
        listener = openListener(self->strand(), port);
    } catch (...) {
        box.fail(std::current_exception());
    }
    std::shared_ptr<ListenerCancellation> cancellation;
    if (listener) {
        cancellation = std::make_shared<ListenerCancellation>();
        self->listener_ = listener;
        self->cancellation_ = cancellation;
        box.succeed();  // listening already: bind and listen do not wait
    }

    std::exception_ptr failure;
    try {
        co_await box.wait();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    if (self->listener_ != listener) throw ServerError::failed("cancelled");

    std::error_code error;
    const asio::ip::tcp::endpoint bound = listener->local_endpoint(error);
    const int64_t resolved = error ? port : static_cast<int64_t>(bound.port());
    {
        std::lock_guard guard(self->portLock_);
        self->resolvedPort_ = resolved;
    }
    logListening(resolved);
    // With port 0 the router learns the port only now: Host checks and the document need it.
    Admission admission{self->context(), self->gate_, std::make_shared<const HTTPRouter>(self->router_.withPort(resolved)),
                        self->handler_, self->readTimeout_, self->refusals_};
    asio::co_spawn(self->strand(), acceptLoop(listener, cancellation, std::move(admission)), asio::detached);
}

asio::awaitable<void> LocalHTTPServer::stopBody(std::shared_ptr<LocalHTTPServer> self) {
    std::shared_ptr<asio::ip::tcp::acceptor> listener = std::exchange(self->listener_, nullptr);
    std::shared_ptr<ListenerCancellation> cancellation = std::exchange(self->cancellation_, nullptr);
    {
        std::lock_guard guard(self->portLock_);
        self->resolvedPort_.reset();
    }
    if (listener) {
        // Ends the pending wait: nothing more is accepted.
        std::error_code ignored;
        listener->close(ignored);
    }
    if (cancellation) co_await cancellation->wait();
    self->refusals_->flush();
    logStopped();
}

asio::awaitable<void> LocalHTTPServer::acceptLoop(std::shared_ptr<asio::ip::tcp::acceptor> listener,
                                                  std::shared_ptr<ListenerCancellation> cancellation,
                                                  Admission admission) {
    for (;;) {
        std::error_code error;
        co_await listener->async_wait(asio::ip::tcp::acceptor::wait_read,
                                      asio::redirect_error(asio::use_awaitable, error));
        if (!listener->is_open() || error == asio::error::operation_aborted) break;
        if (error) {
            logListenerFailure(error);
            break;
        }
        const BootClock::time_point now = BootClock::now();
        if (const std::optional<BootClock::time_point> chance = admission.gate->nextChance(now)) {
            // Left in the listener's queue until a place may be evicted; a slow one that has
            // shown itself by a read is noticed within the tick.
            const auto wait = std::min<BootClock::duration>(*chance - now, std::chrono::milliseconds(5));
            asio::steady_timer pause(co_await asio::this_coro::executor,
                                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait));
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
            continue;
        }
        int descriptor = -1;
        const AcceptResult result = acceptOne(listener->native_handle(), descriptor);
        if (result == AcceptResult::accepted) {
            admission.admit(descriptor, BootClock::now());
        } else if (result == AcceptResult::pause) {
            // Out of descriptors: waiting again at once would spin.
            asio::steady_timer pause(co_await asio::this_coro::executor, std::chrono::milliseconds(100));
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
        } else if (result == AcceptResult::stop) {
            break;
        }
    }
    cancellation->finish();
}

void LocalHTTPServer::Admission::admit(int descriptor, BootClock::time_point accepted) const {
    ConnectionGate::Admission admitted = gate->admit(accepted);
    if (!admitted.slot) {
        // Every place is taken by a connection that may not be evicted yet. Refused before
        // any work: the client sees the connection closed.
        refusals->refused();
        ::close(descriptor);
        return;
    }
    if (admitted.evicted) refusals->evicted();
    asio::ip::tcp::socket connection(asio::make_strand(context.executor));
    std::error_code error;
    connection.assign(asio::ip::tcp::v4(), descriptor, error);
    if (error) {
        logConnectionFailure(error);
        ::close(descriptor);
        return;
    }
    auto served = std::make_shared<HTTPConnection>(std::move(connection), router, handler, readTimeout, context,
                                                   std::move(*admitted.slot), accepted);
    auto begin = [served] { served->start(); };
    asio::dispatch(served->executor(), std::move(begin));
}

}  // namespace morrowlake
