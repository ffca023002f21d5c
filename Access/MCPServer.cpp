#include "Access/MCPServer.hpp"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <asio/async_result.hpp>
#include <asio/co_spawn.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <utility>

#include "Access/MCPHandler.hpp"
#include "Core/Foundation/Log.hpp"
#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake {

namespace {

// A client that closed its end must not kill the process: writes fail with EPIPE instead.
void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

enum class WriteResult { written, closed, failed };

// All of `bytes`, through partial writes, interruptions and a full non-blocking pipe.
WriteResult writeAll(int descriptor, std::string_view bytes, int& error) {
    size_t offset = 0;
    while (offset < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + offset, bytes.size() - offset);
        if (written >= 0) {
            offset += static_cast<size_t>(written);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{descriptor, POLLOUT, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        error = errno;
        return errno == EPIPE ? WriteResult::closed : WriteResult::failed;
    }
    return WriteResult::written;
}

void logClosedOutput() { Log::access().notice("The MCP client closed the reply stream; later replies are dropped"); }

void logFailedWrite(int error) {
    Log::access().error("Could not write an MCP reply: %{public}s", {std::strerror(error)});
}

void logReaderFailure(int error) {
    Log::access().error("Could not start the MCP input reader: %{public}s", {std::strerror(error)});
}

void logUnnamedReader(int error) {
    Log::access().notice("Could not name the MCP input reader: %{public}s", {std::strerror(error)});
}

void logOutputFailure(const std::exception_ptr& failure) {
    Log::access().failure("Could not write an MCP reply: %{private}s", failure);
}

struct Flight {
    std::atomic<int64_t> inFlight = 0;
    AsyncEvent finished;
};

}  // namespace

// MARK: - Line stream

MCPLineStream::MCPLineStream(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

bool MCPLineStream::push(Line line) {
    std::unique_ptr<Waiter> waiter;
    {
        std::unique_lock lock(mutex_);
        spaceFreed_.wait(lock, [&] { return finished_ || !waiters_.empty() || buffer_.size() < capacity_; });
        if (finished_) return false;
        if (waiters_.empty()) {
            buffer_.push_back(std::move(line));
            return true;
        }
        waiter = std::move(waiters_.front());
        waiters_.pop_front();
    }
    waiter->complete(std::optional<Line>(std::move(line)));
    return true;
}

void MCPLineStream::finish() {
    std::deque<std::unique_ptr<Waiter>> waiters;
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
        waiters.swap(waiters_);
    }
    spaceFreed_.notify_all();
    for (auto& waiter : waiters) waiter->complete(std::nullopt);
}

template <typename Handler>
void MCPLineStream::take(Handler&& handler) {
    auto waiter = Waiter::make(std::forward<Handler>(handler));
    std::optional<Line> ready;
    {
        std::lock_guard lock(mutex_);
        if (!buffer_.empty()) {
            ready = std::move(buffer_.front());
            buffer_.pop_front();
            spaceFreed_.notify_one();
        } else if (!finished_) {
            waiters_.push_back(std::move(waiter));
            return;
        }
    }
    waiter->complete(std::move(ready));
}

asio::awaitable<std::optional<MCPLineStream::Line>> MCPLineStream::next() {
    auto initiation = [this](auto handler) { take(std::move(handler)); };
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<Line>)>(std::move(initiation),
                                                                                         asio::use_awaitable);
}

std::shared_ptr<MCPLineStream> MCPLineStream::of(const std::vector<std::string>& lines) {
    auto stream = std::make_shared<MCPLineStream>(lines.empty() ? 1 : lines.size());
    for (const std::string& text : lines) stream->push(Line{text, false});
    stream->finish();
    return stream;
}

void MCPLineStream::readLoop(int descriptor, const std::shared_ptr<MCPLineStream>& stream) {
    std::vector<char> chunk(64 * 1024);
    std::string current;
    bool dropping = false;  // inside a line already over the limit
    auto endLine = [&] {
        if (!dropping && !current.empty() && current.back() == '\r') current.pop_back();
        const bool tooLong = dropping || current.size() > maxLineBytes;
        const bool pushed = stream->push(tooLong ? Line{"", true} : Line{platform::text::validUTF8(current), false});
        current.clear();
        dropping = false;
        return pushed;
    };
    for (;;) {
        const ssize_t count = ::read(descriptor, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;  // end of input, or a failed read: both end the stream
        std::string_view bytes(chunk.data(), static_cast<size_t>(count));
        while (!bytes.empty()) {
            const size_t feed = bytes.find('\n');
            const std::string_view segment = bytes.substr(0, feed);
            if (!dropping) {
                current.append(segment);
                // One byte of room for a carriage return before the line feed.
                if (current.size() > maxLineBytes + 1) {
                    dropping = true;
                    // Gives the buffer back; g++ 12 takes a swap with an empty string, at -O2, for a
                    // write past the empty one (-Wstringop-overflow).
                    current.clear();
                    current.shrink_to_fit();
                }
            }
            if (feed == std::string_view::npos) break;
            if (!endLine()) return;
            bytes.remove_prefix(feed + 1);
        }
    }
    if (dropping || !current.empty()) {
        const bool tooLong = dropping || current.size() > maxLineBytes;
        stream->push(tooLong ? Line{"", true} : Line{platform::text::validUTF8(current), false});
    }
    stream->finish();
}

std::shared_ptr<MCPLineStream> MCPLineStream::reading(int descriptor) {
    auto stream = std::make_shared<MCPLineStream>();
    struct Start {
        int descriptor;
        std::shared_ptr<MCPLineStream> stream;
    };
    auto start = std::make_unique<Start>(Start{descriptor, stream});
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, readerStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            std::unique_ptr<Start> owned(static_cast<Start*>(argument));
            if (int named = pthread_setname_np(pthread_self(), readerThreadName); named != 0) logUnnamedReader(named);
            try {
                readLoop(owned->descriptor, owned->stream);
            } catch (...) {
                owned->stream->finish();
            }
            return nullptr;
        },
        start.get());
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        logReaderFailure(created);
        stream->finish();  // without a reader the session ends at once
    } else {
        start.release();  // the thread owns it now
    }
    return stream;
}

// MARK: - Output writer

MCPOutputWriter::MCPOutputWriter(const asio::any_io_executor& executor, Output output)
    : strand_(asio::make_strand(executor)), output_(std::make_shared<const Output>(std::move(output))) {}

asio::awaitable<void> MCPOutputWriter::write(std::string reply) {
    return asio::co_spawn(strand_, writeBody(output_, std::move(reply)), asio::use_awaitable);
}

asio::awaitable<void> MCPOutputWriter::writeBody(std::shared_ptr<const Output> output, std::string reply) {
    try {
        (*output)(reply);
    } catch (...) {
        logOutputFailure(std::current_exception());
    }
    co_return;
}

// MARK: - Server

MCPServer::MCPServer(std::shared_ptr<MCPResponding> handler, MCPOutputWriter::Output output,
                     int64_t maxConcurrentRequests)
    : handler_(std::move(handler)),
      output_(output ? std::move(output) : MCPOutputWriter::Output(&MCPServer::writeToStandardOutput)),
      maxConcurrentRequests_(maxConcurrentRequests < 1 ? 1 : maxConcurrentRequests) {}

asio::awaitable<void> MCPServer::run() const {
    ignoreBrokenPipes();
    return run(standardInputLines());
}

asio::awaitable<void> MCPServer::run(std::shared_ptr<MCPLineStream> lines) const {
    return serve(handler_, output_, maxConcurrentRequests_, std::move(lines));
}

asio::awaitable<void> MCPServer::serve(std::shared_ptr<MCPResponding> handler, MCPOutputWriter::Output output,
                                       int64_t maxConcurrentRequests, std::shared_ptr<MCPLineStream> lines) {
    // The loop and the completions of its tasks share one strand, so the counter needs no lock.
    auto executor = co_await asio::this_coro::executor;
    auto strand = asio::make_strand(executor);
    co_await asio::co_spawn(strand, loop(std::move(handler), std::move(output), maxConcurrentRequests, std::move(lines)),
                            asio::use_awaitable);
}

asio::awaitable<void> MCPServer::loop(std::shared_ptr<MCPResponding> handler, MCPOutputWriter::Output output,
                                      int64_t maxConcurrentRequests, std::shared_ptr<MCPLineStream> lines) {
    auto executor = co_await asio::this_coro::executor;
    auto writer = std::make_shared<MCPOutputWriter>(executor, std::move(output));
    auto flight = std::make_shared<Flight>();
    for (;;) {
        std::optional<MCPLineStream::Line> line = co_await lines->next();
        if (!line) break;
        while (flight->inFlight >= maxConcurrentRequests) {
            flight->finished.reset();
            co_await flight->finished.wait();
        }
        ++flight->inFlight;
        auto done = [flight](std::exception_ptr) {
            --flight->inFlight;
            flight->finished.set();
        };
        asio::co_spawn(executor, answer(handler, writer, std::move(*line)), std::move(done));
    }
    // Replies still pending at end of input are written before the run returns.
    while (flight->inFlight > 0) {
        flight->finished.reset();
        co_await flight->finished.wait();
    }
}

asio::awaitable<void> MCPServer::answer(std::shared_ptr<MCPResponding> handler,
                                        std::shared_ptr<MCPOutputWriter> writer, MCPLineStream::Line line) {
    if (line.tooLong) {
        co_await writer->write(tooLongLineReply());
        co_return;
    }
    std::optional<std::string> reply = co_await handler->respond(std::move(line.text));
    if (reply) co_await writer->write(std::move(*reply));
}

std::shared_ptr<MCPLineStream> MCPServer::standardInputLines() { return MCPLineStream::reading(STDIN_FILENO); }

void MCPServer::note(std::string_view text) {
    const std::string line = "morrowlake-mcp: " + std::string(text) + "\n";
    int error = 0;
    writeAll(STDERR_FILENO, line, error);
}

MCPOutputWriter::Output MCPServer::descriptorOutput(int descriptor) {
    ignoreBrokenPipes();
    auto closed = std::make_shared<std::atomic<bool>>(false);
    return [descriptor, closed](const std::string& text) {
        if (closed->load()) return;
        const std::string line = text + "\n";
        int error = 0;
        switch (writeAll(descriptor, line, error)) {
        case WriteResult::written: break;
        case WriteResult::closed:
            if (!closed->exchange(true)) logClosedOutput();
            break;
        case WriteResult::failed: logFailedWrite(error); break;
        }
    };
}

void MCPServer::writeToStandardOutput(const std::string& text) {
    static const MCPOutputWriter::Output standardOutput = descriptorOutput(STDOUT_FILENO);
    standardOutput(text);
}

const std::string& MCPServer::tooLongLineReply() {
    static const std::string reply = MCPHandler::rpcError(nullptr, -32700, "Invalid JSON.").jsonString(false);
    return reply;
}

}  // namespace morrowlake
