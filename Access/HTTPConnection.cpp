#include "Access/HTTPConnection.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string_view>
#include <utility>

#include "Access/AccessError.hpp"
#include "Access/HTTPRouter.hpp"
#include "Access/MCPHandler.hpp"
#include "Core/Concurrency/Timer.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {
namespace {

constexpr double defaultTimeout = 5;

void logNonLoopbackPeer() { Log::access().error("Refused a connection from a non-loopback address"); }

void logReadFailure(const std::error_code& error) {
    Log::access().error("Read failed: %{private}s", {error.message()});
}

// The parser's reasons are its own fixed sentences, never bytes of the request: public.
void logMalformedHead(const std::string& reason) {
    Log::access().debug("Refused a request head: %{public}s", {reason});
}

void logRouterFailure(const std::exception_ptr& failure) {
    Log::access().failure("The router failed: %{private}s", failure);
}

asio::awaitable<void> sleep(std::weak_ptr<HTTPConnection> weak, std::shared_ptr<Timer> timer, double seconds,
                            void (HTTPConnection::*fired)()) {
    const bool elapsed = co_await timer->wait(seconds);
    if (!elapsed) co_return;
    if (std::shared_ptr<HTTPConnection> self = weak.lock()) ((*self).*fired)();
}

asio::awaitable<HTTPResponse> route(std::shared_ptr<const HTTPRouter> router, HTTPRequest request,
                                    std::shared_ptr<MCPResponding> handler) {
    co_return co_await router->respond(std::move(request), std::move(handler));
}

}  // namespace

// MARK: - Gate

ConnectionGate::ConnectionGate(int64_t limit, int64_t capacity, double grace)
    : limit_(limit < 1 ? 1 : limit),
      capacity_(capacity == 0 ? defaultCapacity(limit_) : std::max(capacity, limit_)),
      grace_(std::chrono::duration_cast<BootClock::duration>(std::chrono::duration<double>(std::max(0.0, grace)))) {}

int64_t ConnectionGate::defaultCapacity(int64_t limit) {
    rlimit descriptors{};
    int64_t half = 512;  // of the usual 1024, when the limit cannot be read
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0) {
        half = descriptors.rlim_cur == RLIM_INFINITY ? 4096 : static_cast<int64_t>(descriptors.rlim_cur / 2);
    }
    return std::clamp<int64_t>(half, std::max<int64_t>(limit, 1), std::max<int64_t>(limit, 4096));
}

int64_t ConnectionGate::open() const {
    std::lock_guard guard(lock_);
    return static_cast<int64_t>(entries_.size());
}

int64_t ConnectionGate::answering() const {
    std::lock_guard guard(lock_);
    return answering_;
}

int64_t ConnectionGate::inLine() const {
    std::lock_guard guard(lock_);
    int64_t count = 0;
    for (uint64_t id : line_) count += entries_.contains(id) ? 1 : 0;
    return count;
}

bool ConnectionGate::isEvictable(const Entry& entry, BootClock::time_point now) const {
    switch (entry.stage) {
    case Stage::reading: return entry.slow || now - entry.accepted >= grace_;
    case Stage::answered: return true;
    case Stage::complete:
    case Stage::answering: return false;
    }
    return false;
}

std::optional<BootClock::time_point> ConnectionGate::nextChance(BootClock::time_point now) const {
    std::lock_guard guard(lock_);
    if (static_cast<int64_t>(entries_.size()) < capacity_) return std::nullopt;
    std::optional<BootClock::time_point> earliest;
    for (const auto& [id, entry] : entries_) {
        if (isEvictable(entry, now)) return std::nullopt;
        if (entry.stage != Stage::reading) continue;
        const BootClock::time_point graceOver = entry.accepted + grace_;
        if (!earliest || graceOver < *earliest) earliest = graceOver;
    }
    // None reading: every place is being answered, and a newcomer is refused at once.
    return earliest;
}

ConnectionGate::Admission ConnectionGate::admit(BootClock::time_point now) {
    Admission admission;
    std::function<void()> evict;
    {
        std::lock_guard guard(lock_);
        if (static_cast<int64_t>(entries_.size()) >= capacity_) {
            auto victim = entries_.end();
            for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
                if (!isEvictable(entry->second, now)) continue;
                if (victim == entries_.end() || entry->second.lastByte < victim->second.lastByte) victim = entry;
            }
            if (victim == entries_.end()) return admission;
            evict = std::move(victim->second.evict);
            entries_.erase(victim);
            admission.evicted = true;
        }
        const uint64_t id = nextID_++;
        Entry& entry = entries_[id];
        entry.accepted = now;
        entry.lastByte = now;
        admission.slot = Slot(shared_from_this(), id);
    }
    if (evict) evict();
    return admission;
}

void ConnectionGate::leave(uint64_t id) {
    std::function<void()> resume;
    {
        std::lock_guard guard(lock_);
        auto entry = entries_.find(id);
        if (entry == entries_.end()) return;
        const bool answered = entry->second.stage == Stage::answering;
        entries_.erase(entry);
        if (!answered) return;
        --answering_;
        // The slot passes to the first in line that is still there.
        while (!line_.empty()) {
            auto next = entries_.find(line_.front());
            line_.pop_front();
            if (next == entries_.end()) continue;
            next->second.stage = Stage::answering;
            ++answering_;
            resume = std::move(next->second.resume);
            break;
        }
    }
    if (resume) resume();
}

ConnectionGate::Slot::Slot(Slot&& other) noexcept : gate_(std::move(other.gate_)), id_(other.id_) {
    other.gate_ = nullptr;
}

ConnectionGate::Slot& ConnectionGate::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        release();
        gate_ = std::move(other.gate_);
        id_ = other.id_;
        other.gate_ = nullptr;
    }
    return *this;
}

void ConnectionGate::Slot::release() {
    if (std::shared_ptr<ConnectionGate> gate = std::exchange(gate_, nullptr)) gate->leave(id_);
}

bool ConnectionGate::Slot::isHeld() const {
    if (!gate_) return false;
    std::lock_guard guard(gate_->lock_);
    return gate_->entries_.contains(id_);
}

void ConnectionGate::Slot::waiting(std::function<void()> evict) {
    if (!gate_) return;
    std::lock_guard guard(gate_->lock_);
    auto entry = gate_->entries_.find(id_);
    if (entry == gate_->entries_.end()) return;
    entry->second.evict = std::move(evict);
}

bool ConnectionGate::Slot::heard(bool headComplete, BootClock::time_point now) {
    if (!gate_) return false;
    std::lock_guard guard(gate_->lock_);
    auto entry = gate_->entries_.find(id_);
    if (entry == gate_->entries_.end()) return false;
    entry->second.lastByte = now;
    if (entry->second.stage == Stage::reading) {
        if (headComplete) {
            entry->second.stage = Stage::complete;
        } else {
            entry->second.slow = true;
        }
    }
    return true;
}

ConnectionGate::Slot::Turn ConnectionGate::Slot::answer(std::function<void()> resume) {
    if (!gate_) return Turn::evicted;
    std::lock_guard guard(gate_->lock_);
    auto entry = gate_->entries_.find(id_);
    if (entry == gate_->entries_.end()) return Turn::evicted;
    if (gate_->answering_ < gate_->limit_) {
        entry->second.stage = Stage::answering;
        ++gate_->answering_;
        return Turn::now;
    }
    entry->second.stage = Stage::complete;
    entry->second.resume = std::move(resume);
    gate_->line_.push_back(id_);
    return Turn::queued;
}

bool ConnectionGate::Slot::answering() {
    if (!gate_) return false;
    std::lock_guard guard(gate_->lock_);
    auto entry = gate_->entries_.find(id_);
    if (entry == gate_->entries_.end()) return false;
    if (entry->second.stage != Stage::answering) entry->second.stage = Stage::complete;
    return true;
}

void ConnectionGate::Slot::answered() {
    if (!gate_) return;
    std::lock_guard guard(gate_->lock_);
    auto entry = gate_->entries_.find(id_);
    if (entry == gate_->entries_.end() || entry->second.stage == Stage::answering) return;
    entry->second.stage = Stage::answered;
}

// MARK: - Reader

HTTPConnection::Reader::Outcome HTTPConnection::Reader::receive(std::span<const uint8_t> bytes) {
    if (done_) return Outcome{};
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    Outcome outcome;
    if (buffer_.size() > maxBufferedBytes) {
        outcome.kind = Outcome::Kind::refused;
        outcome.answer = tooLarge();
    } else {
        outcome = readRequest();
    }
    if (outcome.kind != Outcome::Kind::incomplete) done_ = true;
    return outcome;
}

HTTPConnection::Reader::Outcome HTTPConnection::Reader::readRequest() {
    Outcome outcome;
    const std::string_view data(reinterpret_cast<const char*>(buffer_.data()), buffer_.size());
    if (!head_) {
        // The empty line may straddle the old and the new bytes.
        const size_t from = scanned_ >= 3 ? scanned_ - 3 : 0;
        const HTTPRequest::HeadEnd end = HTTPRequest::headEnd(data, from);
        if (!end.found()) {
            scanned_ = data.size();
            if (data.size() > HTTPRequest::maxHeaderBytes) {
                outcome.kind = Outcome::Kind::refused;
                outcome.answer = headersTooLarge();
            }
            return outcome;
        }
        try {
            head_ = HTTPRequest::parseHead(data.substr(0, end.bodyOffset));
        } catch (const HTTPParseError& error) {
            outcome.kind = Outcome::Kind::refused;
            if (error.kind() == HTTPParseError::Kind::headersTooLarge) {
                outcome.answer = headersTooLarge();
            } else {
                outcome.answer = malformed();
                outcome.reason = error.what();
            }
            return outcome;
        } catch (const std::exception& error) {
            outcome.kind = Outcome::Kind::refused;
            outcome.answer = malformed();
            outcome.reason = error.what();
            return outcome;
        }
    }
    if (head_->contentLength > static_cast<int64_t>(HTTPRequest::maxBodyBytes)) {
        outcome.kind = Outcome::Kind::refused;
        outcome.answer = bodyTooLarge();
        return outcome;
    }
    const size_t length = static_cast<size_t>(head_->contentLength);
    if (buffer_.size() - head_->bodyOffset < length) return outcome;
    outcome.kind = Outcome::Kind::request;
    outcome.request = std::move(head_->request);
    // Bytes after the body (a second request) are ignored.
    const auto body = buffer_.begin() + static_cast<std::ptrdiff_t>(head_->bodyOffset);
    outcome.request.body.assign(body, body + static_cast<std::ptrdiff_t>(length));
    return outcome;
}

// MARK: - Connection

HTTPConnection::HTTPConnection(asio::ip::tcp::socket connection, std::shared_ptr<const HTTPRouter> router,
                               std::shared_ptr<MCPResponding> handler, double timeout, const ActorContext& context,
                               ConnectionGate::Slot onFinish, BootClock::time_point accepted)
    : connection_(std::move(connection)),
      router_(std::move(router)),
      handler_(std::move(handler)),
      timeout_(std::isfinite(timeout) && timeout > 0 ? timeout : defaultTimeout),
      accepted_(accepted),
      blocking_(context.blocking),
      onFinish_(std::move(onFinish)) {
    TimerFactory& timers = context.timers ? *context.timers : *BootTimerFactory::shared();
    readTimer_ = timers.makeTimer(connection_.get_executor());
    writeTimer_ = timers.makeTimer(connection_.get_executor());
    drainTimer_ = timers.makeTimer(connection_.get_executor());
}

void HTTPConnection::start() {
    retained_ = shared_from_this();
    // From accept, not from here: a busy pool that starts the connection late, or a client
    // that trickles its head, gains no time.
    const double waited = std::chrono::duration<double>(BootClock::now() - accepted_).count();
    arm(readTimer_, std::max(0.0, timeout_ - waited), &HTTPConnection::readTimedOut);
    std::error_code error;
    const asio::ip::tcp::endpoint peer = connection_.remote_endpoint(error);
    if (error || !isLoopback(peer.address())) {
        logNonLoopbackPeer();
        end();
        return;
    }
    onFinish_.waiting(evictionAction());
    receive();
}

std::function<void()> HTTPConnection::evictionAction() {
    return [weak = weak_from_this(), strand = connection_.get_executor()] {
        // Its slot is the newcomer's already: closed without an answer, as a refused one is.
        auto evict = [weak] {
            if (std::shared_ptr<HTTPConnection> self = weak.lock()) self->end();
        };
        asio::post(strand, std::move(evict));
    };
}

void HTTPConnection::arm(const std::shared_ptr<Timer>& timer, double seconds, void (HTTPConnection::*fired)()) {
    asio::co_spawn(connection_.get_executor(), sleep(weak_from_this(), timer, seconds, fired), asio::detached);
}

void HTTPConnection::receive() {
    isReading_ = true;
    auto done = [self = shared_from_this()](const std::error_code& error, size_t count) {
        self->received(error, count);
    };
    connection_.async_read_some(asio::buffer(piece_), std::move(done));
}

void HTTPConnection::received(const std::error_code& error, size_t count) {
    isReading_ = false;
    if (isEnded_) return;
    if (isDraining_) {
        if (error) {
            end();
        } else {
            receive();
        }
        return;
    }
    // An answer is being written; a drain picks the reading up once it is out.
    if (isFinished_) return;
    const bool peerFinished = error == asio::error::eof;
    if (error && !peerFinished) {
        logReadFailure(error);
        end();
        return;
    }
    Reader::Outcome outcome = reader_.receive(std::span<const uint8_t>(piece_.data(), count));
    // A read that leaves the head unfinished shows the client slow: it may be evicted now.
    if (count > 0 && outcome.kind == Reader::Outcome::Kind::incomplete && !onFinish_.heard(reader_.hasHead())) {
        end();
        return;
    }
    switch (outcome.kind) {
    case Reader::Outcome::Kind::refused:
        if (!outcome.reason.empty()) logMalformedHead(outcome.reason);
        send(std::move(outcome.answer), true);
        return;
    case Reader::Outcome::Kind::request: {
        auto resume = [weak = weak_from_this(), strand = connection_.get_executor()] {
            auto go = [weak] {
                if (std::shared_ptr<HTTPConnection> self = weak.lock()) self->dispatch(std::move(self->waitingRequest_));
            };
            asio::post(strand, std::move(go));
        };
        switch (onFinish_.answer(std::move(resume))) {
        case ConnectionGate::Slot::Turn::now:
            isDispatched_ = true;
            dispatch(std::move(outcome.request));
            return;
        case ConnectionGate::Slot::Turn::queued:
            // Every answering slot is busy: it waits in line, never evicted, never timed out.
            isDispatched_ = true;
            waitingRequest_ = std::move(outcome.request);
            return;
        case ConnectionGate::Slot::Turn::evicted:
            // Evicted while the last bytes were on their way: the place is gone.
            end();
            return;
        }
        return;
    }
    case Reader::Outcome::Kind::incomplete:
        // Half a request and nothing more to come: closed without an answer.
        if (peerFinished) {
            end();
        } else {
            receive();
        }
        return;
    }
}

void HTTPConnection::dispatch(HTTPRequest request) {
    // The router runs its queries in line: it goes to the blocking pool, never this strand.
    auto back = [weak = weak_from_this(), strand = connection_.get_executor()](std::exception_ptr failure,
                                                                              HTTPResponse response) {
        if (failure) {
            logRouterFailure(failure);
            response = HTTPResponse::error(500, "internal", AccessError::internalMessage);
        }
        auto deliver = [weak, response = std::move(response)]() mutable {
            if (std::shared_ptr<HTTPConnection> self = weak.lock()) self->send(std::move(response), false);
        };
        asio::post(strand, std::move(deliver));
    };
    asio::co_spawn(blocking_, route(router_, std::move(request), handler_), std::move(back));
}

void HTTPConnection::send(HTTPResponse response, bool early) {
    // One answer per connection: a time-out or an error answer may have gone first.
    if (isFinished_) return;
    if (!onFinish_.answering()) {
        end();
        return;
    }
    isFinished_ = true;
    readTimer_->cancel();
    outgoing_ = response.serialized();
    arm(writeTimer_, writeTimeout, &HTTPConnection::end);
    auto done = [self = shared_from_this(), early](const std::error_code& error, size_t) {
        self->written(error, early);
    };
    asio::async_write(connection_, asio::buffer(outgoing_), std::move(done));
}

void HTTPConnection::written(const std::error_code& error, bool early) {
    writeTimer_->cancel();
    if (isEnded_) return;
    if (error || !early) {
        end();
        return;
    }
    std::error_code ignored;
    connection_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    isDraining_ = true;
    // Answered; what it still sends is dropped, so a newcomer may have the place.
    onFinish_.answered();
    arm(drainTimer_, drainTimeout, &HTTPConnection::end);
    if (!isReading_) receive();
}

void HTTPConnection::readTimedOut() {
    if (isFinished_ || isDispatched_) return;  // a dispatched request is never cut short
    send(timedOut(timeout_), true);
}

void HTTPConnection::end() {
    if (isEnded_) return;
    isEnded_ = true;
    isFinished_ = true;
    readTimer_->cancel();
    writeTimer_->cancel();
    drainTimer_->cancel();
    // The slot first: a client that sees the close may connect again at once.
    onFinish_.release();
    std::error_code ignored;
    connection_.close(ignored);
    // Last: this may be the final reference.
    std::shared_ptr<HTTPConnection> keep = std::move(retained_);
}

bool HTTPConnection::isLoopback(const asio::ip::address& address) {
    if (address.is_v4()) return (address.to_v4().to_uint() >> 24) == 127;
    if (address.is_v6()) return address.to_v6() == asio::ip::address_v6::loopback();
    return false;
}

std::string HTTPConnection::timeoutMessage(double seconds) {
    const double rounded = std::round(seconds);  // halves away from zero
    char number[512];  // room for any double written whole
    std::snprintf(number, sizeof number, "%.0f", rounded);
    return "The request did not finish arriving within " + std::string(number) + " seconds.";
}

HTTPResponse HTTPConnection::timedOut(double seconds) {
    return HTTPResponse::error(408, "timeout", timeoutMessage(seconds));
}

HTTPResponse HTTPConnection::tooLarge() {
    return HTTPResponse::error(413, "too_large", "The request is larger than this API accepts.");
}

HTTPResponse HTTPConnection::bodyTooLarge() {
    return HTTPResponse::error(413, "too_large",
                               "Bodies are limited to " + std::to_string(HTTPRequest::maxBodyBytes) + " bytes.");
}

HTTPResponse HTTPConnection::headersTooLarge() {
    return HTTPResponse::error(431, "too_large",
                               "Headers are limited to " + std::to_string(HTTPRequest::maxHeaderBytes) + " bytes.");
}

HTTPResponse HTTPConnection::malformed() {
    return HTTPResponse::error(400, "malformed", "That is not an HTTP/1.1 request this API can read.");
}

}  // namespace morrowlake
