#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

namespace morrowlake {

class HTTPRouter;
class MCPResponding;
class Timer;

// How many connections may be open at once. Shared by every listener a server ever starts, so
// connections of an earlier listener still count. Safe from any thread.
class ConnectionGate : public std::enable_shared_from_this<ConnectionGate> {
public:
    // One admitted connection's place: given back exactly once, by release() or when it goes.
    class Slot {
    public:
        Slot() = default;
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { release(); }

        void release();
        bool isHeld() const { return gate_ != nullptr; }

    private:
        friend class ConnectionGate;
        explicit Slot(std::shared_ptr<ConnectionGate> gate) : gate_(std::move(gate)) {}
        std::shared_ptr<ConnectionGate> gate_;
    };

    // A limit below 1 counts as 1. Make it with std::make_shared.
    explicit ConnectionGate(int64_t limit);

    int64_t limit() const { return limit_; }
    // Admitted and not yet ended.
    int64_t open() const;
    // A slot while fewer than `limit` are open; nothing otherwise.
    std::optional<Slot> admit();

private:
    void leave();

    const int64_t limit_;
    mutable std::mutex lock_;
    int64_t open_ = 0;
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
    // finite positive number counts as the default 5 seconds.
    HTTPConnection(asio::ip::tcp::socket connection, std::shared_ptr<const HTTPRouter> router,
                   std::shared_ptr<MCPResponding> handler, double timeout, const ActorContext& context,
                   ConnectionGate::Slot onFinish);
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
    void end();
    void arm(const std::shared_ptr<Timer>& timer, double seconds, void (HTTPConnection::*fired)());

    asio::ip::tcp::socket connection_;
    std::shared_ptr<const HTTPRouter> router_;
    std::shared_ptr<MCPResponding> handler_;
    double timeout_;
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
