#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>

#include "Access/HTTPMessages.hpp"
#include "Core/Concurrency/ActorContext.hpp"
#include "Core/Concurrency/BootClock.hpp"

namespace morrowlake {

class HTTPRouter;
class MCPResponding;
class Timer;

// How many connections may be open at once. Shared by every listener a server ever starts, so
// connections of an earlier listener still count. When every slot is taken, a newcomer takes
// the slot of the connection that has waited longest without a complete request (never one
// being answered), so a program that holds connections open cannot shut other clients out.
// Safe from any thread.
class ConnectionGate : public std::enable_shared_from_this<ConnectionGate> {
public:
    // One admitted connection's place: given back exactly once, by release(), when it goes,
    // or when the connection is evicted.
    class Slot {
    public:
        Slot() = default;
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { release(); }

        void release();
        // Admitted and neither released nor evicted.
        bool isHeld() const;
        // The connection waits for its request and may be evicted: `evict` then runs once,
        // on the admitting thread, after the slot has passed to the newcomer.
        void waiting(std::function<void()> evict);
        // The connection is being answered and is never evicted from now on. False when it
        // was evicted already: it must end without an answer.
        bool answering();

    private:
        friend class ConnectionGate;
        Slot(std::shared_ptr<ConnectionGate> gate, uint64_t id) : gate_(std::move(gate)), id_(id) {}
        std::shared_ptr<ConnectionGate> gate_;
        uint64_t id_ = 0;
    };

    struct Admission {
        std::optional<Slot> slot;  // none: refused, every slot is being answered
        bool evicted = false;      // the slot was taken from a waiting connection
    };

    // A limit below 1 counts as 1. Make it with std::make_shared.
    explicit ConnectionGate(int64_t limit);

    int64_t limit() const { return limit_; }
    // Admitted and not yet ended or evicted.
    int64_t open() const;
    // A free slot; else the slot of the connection admitted first among those waiting (its
    // eviction action runs before this returns); else nothing.
    Admission admit();

private:
    struct Entry {
        bool evictable = false;
        std::function<void()> evict;
    };
    void leave(uint64_t id);

    const int64_t limit_;
    mutable std::mutex lock_;
    // By admission order, so the first evictable entry is the one that has waited longest.
    std::map<uint64_t, Entry> entries_;
    uint64_t nextID_ = 1;
};

// One admitted connection: checks the peer, reads one request within the time-out and the
// size limits, hands it to the router off its strand, writes the one answer and closes.
// Every callback runs on the connection's own strand, so its fields need no lock. It keeps
// itself alive from start() until it ends; its timers hold it weakly.
class HTTPConnection : public std::enable_shared_from_this<HTTPConnection> {
public:
    static constexpr size_t readPieceBytes = 16384;
    static constexpr size_t maxBufferedBytes = 73728;
    // An answer that cannot be written within this ends the connection.
    static constexpr double writeTimeout = 30;
    // After an answer given before the request was read, what the client still sends is read
    // and dropped for this long, so it reads the answer rather than a reset.
    static constexpr double drainTimeout = 2;

    // Reads one request from the bytes as they arrive: the terminator is searched in the new
    // bytes only and the head parsed once. A plain value.
    class Reader {
    public:
        struct Outcome {
            enum class Kind { incomplete, request, refused };
            Kind kind = Kind::incomplete;
            HTTPRequest request;  // for `request`, its body read
            HTTPResponse answer;  // for `refused`: the error answer to send
            std::string reason;   // for a malformed head: the parser's sentence, for our log only
        };

        // Appends the bytes and reads what is there. After a request or a refusal the reader
        // is done and later bytes are ignored.
        Outcome receive(std::span<const uint8_t> bytes);
        size_t buffered() const { return buffer_.size(); }

    private:
        Outcome readRequest();

        std::vector<uint8_t> buffer_;
        size_t scanned_ = 0;  // bytes already searched for the terminator
        std::optional<HTTPRequest::Head> head_;
        bool done_ = false;
    };

    // `connection` must be open and bound to a strand of its own. `timeout` that is not a
    // finite positive number counts as the default 5 seconds; it runs from `accepted`.
    HTTPConnection(asio::ip::tcp::socket connection, std::shared_ptr<const HTTPRouter> router,
                   std::shared_ptr<MCPResponding> handler, double timeout, const ActorContext& context,
                   ConnectionGate::Slot onFinish, BootClock::time_point accepted = BootClock::now());
    HTTPConnection(const HTTPConnection&) = delete;
    HTTPConnection& operator=(const HTTPConnection&) = delete;

    // Call on the connection's strand.
    void start();
    // The connection's strand.
    asio::any_io_executor executor() { return connection_.get_executor(); }

    // An IPv4 address in 127.0.0.0/8 or the IPv6 ::1.
    static bool isLoopback(const asio::ip::address& address);
    // "The request did not finish arriving within " + the seconds rounded half away from zero
    // + " seconds.".
    static std::string timeoutMessage(double seconds);
    // The error answers of this layer, by their table: 408, 413 (both), 431 and 400.
    static HTTPResponse timedOut(double seconds);
    static HTTPResponse tooLarge();
    static HTTPResponse bodyTooLarge();
    static HTTPResponse headersTooLarge();
    static HTTPResponse malformed();

private:
    void receive();
    void received(const std::error_code& error, size_t count);
    void dispatch(HTTPRequest request);
    // `early`: the request was not read to its end, so what follows is drained.
    void send(HTTPResponse response, bool early);
    void written(const std::error_code& error, bool early);
    void readTimedOut();
    // What the gate runs when it gives this connection's slot to a newcomer.
    std::function<void()> evictionAction();
    void end();
    void arm(const std::shared_ptr<Timer>& timer, double seconds, void (HTTPConnection::*fired)());

    asio::ip::tcp::socket connection_;
    std::shared_ptr<const HTTPRouter> router_;
    std::shared_ptr<MCPResponding> handler_;
    double timeout_;
    BootClock::time_point accepted_;
    asio::any_io_executor blocking_;
    std::shared_ptr<Timer> readTimer_;
    std::shared_ptr<Timer> writeTimer_;
    std::shared_ptr<Timer> drainTimer_;
    Reader reader_;
    std::array<uint8_t, readPieceBytes> piece_{};
    std::vector<uint8_t> outgoing_;
    bool isFinished_ = false;    // an answer is on its way, or the connection has ended
    bool isDispatched_ = false;  // the request is with the router
    bool isEnded_ = false;
    bool isReading_ = false;   // a read is pending
    bool isDraining_ = false;  // the answer is out; reads are dropped until the end
    std::shared_ptr<HTTPConnection> retained_;
    ConnectionGate::Slot onFinish_;  // given back when the connection ends
};

}  // namespace morrowlake
