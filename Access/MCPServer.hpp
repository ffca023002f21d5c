#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/strand.hpp>

#include "Core/Concurrency/AsyncEvent.hpp"

namespace morrowlake {

class MCPResponding;

// The lines of one MCP session: a queue of at most `capacity` lines fed by one producer (the
// reader thread, which waits while the queue is full) and read by the serving loop.
class MCPLineStream {
public:
    struct Line {
        std::string text;
        bool tooLong = false;  // over maxLineBytes: its text is dropped, the line is answered as invalid JSON

        friend bool operator==(const Line&, const Line&) = default;
    };

    static constexpr size_t defaultCapacity = 64;
    // A message line holds at most this many bytes before its line feed (and a carriage return).
    static constexpr size_t maxLineBytes = 1'048'576;
    static constexpr size_t readerStackBytes = 1'048'576;
    // Linux thread names hold 15 bytes.
    static constexpr const char* readerThreadName = "mcp.stdin";

    explicit MCPLineStream(size_t capacity = defaultCapacity);
    MCPLineStream(const MCPLineStream&) = delete;
    MCPLineStream& operator=(const MCPLineStream&) = delete;

    // Waits while the queue is full; false once the stream has finished.
    bool push(Line line);
    void finish();
    // The next line in order; none once the stream is finished and empty. One consumer.
    asio::awaitable<std::optional<Line>> next();

    // The given texts, finished.
    static std::shared_ptr<MCPLineStream> of(const std::vector<std::string>& lines);
    // A stream fed from `descriptor` by a new thread (named readerThreadName, a 1 MiB stack)
    // until end of input or a read error. A line ends at a line feed, which is removed with a
    // carriage return right before it; its bytes are made valid UTF-8 (U+FFFD).
    static std::shared_ptr<MCPLineStream> reading(int descriptor);

private:
    using Waiter = detail::Completion<std::optional<Line>>;
    template <typename Handler>
    void take(Handler&& handler);
    static void readLoop(int descriptor, const std::shared_ptr<MCPLineStream>& stream);

    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable spaceFreed_;
    std::deque<Line> buffer_;
    std::deque<std::unique_ptr<Waiter>> waiters_;
    bool finished_ = false;
};

// Writes the replies of one run, one at a time, in the order they are handed over.
class MCPOutputWriter {
public:
    using Output = std::function<void(const std::string&)>;

    MCPOutputWriter(const asio::any_io_executor& executor, Output output);
    // A failing output is logged; the reply is dropped.
    asio::awaitable<void> write(std::string reply);

private:
    static asio::awaitable<void> writeBody(std::shared_ptr<const Output> output, std::string reply);

    asio::strand<asio::any_io_executor> strand_;
    std::shared_ptr<const Output> output_;
};

// MCP over the standard streams: one message per line in, one reply per line out, up to
// maxConcurrentRequests messages in the handler at once. Replies leave as they complete.
class MCPServer {
public:
    static constexpr int64_t defaultMaxConcurrentRequests = 8;

    // No output: writeToStandardOutput. A maximum below 1 counts as 1.
    explicit MCPServer(std::shared_ptr<MCPResponding> handler, MCPOutputWriter::Output output = {},
                       int64_t maxConcurrentRequests = defaultMaxConcurrentRequests);

    const std::shared_ptr<MCPResponding>& handler() const { return handler_; }
    int64_t maxConcurrentRequests() const { return maxConcurrentRequests_; }

    // Serves standard input until it ends and every reply is out. Ignores SIGPIPE.
    asio::awaitable<void> run() const;
    // The same loop over any stream of lines.
    asio::awaitable<void> run(std::shared_ptr<MCPLineStream> lines) const;

    static std::shared_ptr<MCPLineStream> standardInputLines();
    // "morrowlake-mcp: ", the text and a line feed on standard error, in one write.
    static void note(std::string_view text);
    // The text and a line feed on standard output, unbuffered. After the reader went away
    // (EPIPE) later replies are dropped, logged once.
    static void writeToStandardOutput(const std::string& text);
    // The same over any descriptor, with its own record of a closed reader.
    static MCPOutputWriter::Output descriptorOutput(int descriptor);

    // The reply to a line over maxLineBytes: -32700 with id null.
    static const std::string& tooLongLineReply();

private:
    static asio::awaitable<void> serve(std::shared_ptr<MCPResponding> handler, MCPOutputWriter::Output output,
                                       int64_t maxConcurrentRequests, std::shared_ptr<MCPLineStream> lines);
    static asio::awaitable<void> loop(std::shared_ptr<MCPResponding> handler, MCPOutputWriter::Output output,
                                      int64_t maxConcurrentRequests, std::shared_ptr<MCPLineStream> lines);
    static asio::awaitable<void> answer(std::shared_ptr<MCPResponding> handler,
                                        std::shared_ptr<MCPOutputWriter> writer, MCPLineStream::Line line);

    std::shared_ptr<MCPResponding> handler_;
    MCPOutputWriter::Output output_;
    int64_t maxConcurrentRequests_;
};

}  // namespace morrowlake
