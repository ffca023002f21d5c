#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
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

// How many connections may be open and how many answered at once. Shared by every listener a
// server ever starts, so connections of an earlier listener still count. A connection waiting
// for its head costs a socket and a small buffer, so far more may wait than are answered; only
// one whose request is complete takes one of the `limit` answering slots, and one that finds
// them all taken waits in line for the next. With `capacity` connections open, a newcomer
// takes the place of the one that has shown itself slow (a read that brought an unfinished
// head, or no finished head after `grace` seconds) and has waited longest since its last byte;
// one whose head is complete is never evicted, so a local program that floods the server with
// unfinished heads cannot shut other clients out. Safe from any thread.
class ConnectionGate : public std::enable_shared_from_this<ConnectionGate> {
public:
    static constexpr double defaultGrace = 0.05;

    // One admitted connection's place: given back exactly once, by release(), when it goes,
    // or when the connection is evicted.
    class Slot {
    public:
        enum class Turn { now, queued, evicted };

        Slot() = default;
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { release(); }

        void release();
        // Admitted and neither released nor evicted.
        bool isHeld() const;
        // The connection waits for its head: `evict` runs once, on the admitting thread, after
        // the place has passed to a newcomer.
        void waiting(std::function<void()> evict);
        // Bytes arrived; `headComplete` false shows the connection slow. False when evicted.
        bool heard(bool headComplete, BootClock::time_point now = BootClock::now());
        // The request is complete: an answering slot now, or in line for one, when `resume`
        // runs once (on the thread that gave the slot back). Never evicted from here on.
        Turn answer(std::function<void()> resume);
        // An answer is being written and the connection is never evicted until it is out.
        // False when it was evicted already: it must end without an answer.
        bool answering();
        // Answered; what it still sends is dropped, so it may be evicted at once.
        void answered();

    private:
        friend class ConnectionGate;
        Slot(std::shared_ptr<ConnectionGate> gate, uint64_t id) : gate_(std::move(gate)), id_(id) {}
        std::shared_ptr<ConnectionGate> gate_;
        uint64_t id_ = 0;
    };

    struct Admission {
        std::optional<Slot> slot;  // none: refused, no open connection may be evicted
        bool evicted = false;      // the place was taken from a slow connection
    };

    // A limit below 1 counts as 1; a capacity below the limit counts as the limit, 0 as
    // defaultCapacity(limit). Make it with std::make_shared.
    explicit ConnectionGate(int64_t limit, int64_t capacity = 0, double grace = defaultGrace);

    // Half the descriptors this process may open, from the limit up to 4096: the database,
    // the collectors and the window need the rest.
    static int64_t defaultCapacity(int64_t limit);

    int64_t limit() const { return limit_; }
    int64_t capacity() const { return capacity_; }
    // Admitted and not yet ended or evicted.
    int64_t open() const;
    // Holding an answering slot.
    int64_t answering() const;
    // Complete requests waiting for one.
    int64_t inLine() const;
    // A place while fewer than `capacity` are open; else the place of the slow connection that
    // has waited longest since its last byte (its eviction action runs before this returns);
    // else nothing.
    Admission admit(BootClock::time_point now = BootClock::now());
    // When every place is taken, none may be evicted yet and one will be once its grace is
    // over: that moment, before which an admission would only be refused. Meanwhile the
    // newcomers wait in the listener's queue, first come first, instead of racing for the
    // place; a flood that reconnects faster than the grace cannot take every place in turn.
    std::optional<BootClock::time_point> nextChance(BootClock::time_point now = BootClock::now()) const;

private:
    enum class Stage { reading, complete, answering, answered };
    struct Entry {
        BootClock::time_point accepted;
        BootClock::time_point lastByte;
        Stage stage = Stage::reading;
        bool slow = false;
        std::function<void()> evict;
        std::function<void()> resume;
    };
    bool isEvictable(const Entry& entry, BootClock::time_point now) const;
    void leave(uint64_t id);

    const int64_t limit_;
    const int64_t capacity_;
    const BootClock::duration grace_;
    mutable std::mutex lock_;
    std::map<uint64_t, Entry> entries_;
    std::deque<uint64_t> line_;  // complete requests waiting for an answering slot, first come first
    int64_t answering_ = 0;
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
        // The head has been read whole (its body may still be on its way).
        bool hasHead() const { return head_.has_value(); }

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
    bool isDispatched_ = false;  // the request is with the router or in line for it
    HTTPRequest waitingRequest_;  // in line for an answering slot
    bool isEnded_ = false;
    bool isReading_ = false;   // a read is pending
    bool isDraining_ = false;  // the answer is out; reads are dropped until the end
    std::shared_ptr<HTTPConnection> retained_;
    ConnectionGate::Slot onFinish_;  // given back when the connection ends
};

}  // namespace morrowlake
