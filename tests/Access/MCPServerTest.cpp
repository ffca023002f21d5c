#include "Access/MCPServer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "Access/AccessLogStore.hpp"
#include "Access/AccessSettingsBox.hpp"
#include "Access/MCPHandler.hpp"
#include "Core/Settings/AccessConsentStore.hpp"
#include "Support/AccessFixtures.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/RecordingLogSink.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;
using testing::AsyncTest;
using testing::ScopedLogRecording;

// Answers "reply <line>" at once, or, for a line starting with "slow", once the test releases it.
class SlowResponder final : public MCPResponding {
public:
    std::vector<std::string> entered;

    asio::awaitable<std::optional<std::string>> respond(std::string message) override {
        return body(this, std::move(message));
    }

    void release(const std::string& line) { gate(line)->set(); }

private:
    static asio::awaitable<std::optional<std::string>> body(SlowResponder* self, std::string message) {
        self->entered.push_back(message);
        if (message.rfind("slow", 0) == 0) {
            std::shared_ptr<AsyncEvent> gate = self->gate(message);
            co_await gate->wait();
        }
        co_return "reply " + message;
    }
    std::shared_ptr<AsyncEvent> gate(const std::string& line) {
        std::shared_ptr<AsyncEvent>& gate = gates_[line];
        if (!gate) gate = std::make_shared<AsyncEvent>();
        return gate;
    }
    std::map<std::string, std::shared_ptr<AsyncEvent>> gates_;
};

class MCPServerTest : public ::testing::Test {
protected:
    AsyncTest async;
    std::shared_ptr<SlowResponder> responder = std::make_shared<SlowResponder>();
    std::vector<std::string> written;

    MCPServer server(int64_t maximum = MCPServer::defaultMaxConcurrentRequests) {
        return MCPServer(responder, [this](const std::string& reply) { written.push_back(reply); }, maximum);
    }
};

TEST_F(MCPServerTest, TheNinthSlowLineWaitsForAFreeSlot) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 9; ++i) lines.push_back("slow" + std::to_string(i));
    auto done = async.spawn(server().run(MCPLineStream::of(lines)));
    async.drain();
    EXPECT_EQ(responder->entered, std::vector<std::string>(lines.begin(), lines.begin() + 8));
    EXPECT_TRUE(written.empty());

    responder->release("slow3");
    async.drain();
    EXPECT_EQ(responder->entered, lines);
    EXPECT_EQ(written, std::vector<std::string>{"reply slow3"});
    EXPECT_FALSE(*done);

    for (const std::string& line : lines) responder->release(line);
    async.drain();
    EXPECT_TRUE(*done);
    EXPECT_EQ(written.size(), 9u);
}

TEST_F(MCPServerTest, AFastReplyOvertakesASlowOneAndPendingRepliesAreWrittenAtTheEnd) {
    auto done = async.spawn(server().run(MCPLineStream::of({"slow", "fast"})));
    async.drain();
    EXPECT_EQ(written, std::vector<std::string>{"reply fast"});
    EXPECT_FALSE(*done);  // input has ended, one reply is still pending
    responder->release("slow");
    async.drain();
    EXPECT_EQ(written, (std::vector<std::string>{"reply fast", "reply slow"}));
    EXPECT_TRUE(*done);
}

TEST_F(MCPServerTest, AMaximumBelowOneServesOneAtATime) {
    for (int64_t maximum : {0, -5, 1}) {
        SCOPED_TRACE(maximum);
        EXPECT_EQ(server(maximum).maxConcurrentRequests(), 1);
    }
    EXPECT_EQ(MCPServer(responder).maxConcurrentRequests(), 8);
    responder->entered.clear();
    auto done = async.spawn(server(0).run(MCPLineStream::of({"slowA", "slowB"})));
    async.drain();
    EXPECT_EQ(responder->entered, std::vector<std::string>{"slowA"});
    responder->release("slowA");
    responder->release("slowB");
    async.drain();
    EXPECT_EQ(written, (std::vector<std::string>{"reply slowA", "reply slowB"}));
    EXPECT_TRUE(*done);
}

TEST_F(MCPServerTest, ATooLongLineIsAnsweredAsInvalidJSONWithoutTheHandler) {
    auto lines = std::make_shared<MCPLineStream>();
    lines->push({"", true});
    lines->push({"fast", false});
    lines->finish();
    auto done = async.spawn(server().run(lines));
    async.drain();
    EXPECT_TRUE(*done);
    EXPECT_EQ(responder->entered, std::vector<std::string>{"fast"});
    EXPECT_EQ(written, (std::vector<std::string>{
                           R"({"error":{"code":-32700,"message":"Invalid JSON."},"id":null,"jsonrpc":"2.0"})",
                           "reply fast"}));
}

// A pipe whose ends close with the object.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    void send(const std::string& bytes) {
        size_t offset = 0;
        while (offset < bytes.size()) {
            ssize_t n = ::write(write, bytes.data() + offset, bytes.size() - offset);
            if (n <= 0) throw std::runtime_error("write");
            offset += static_cast<size_t>(n);
        }
    }
    std::string receiveAll() {
        std::string bytes;
        char chunk[4096];
        for (ssize_t n; (n = ::read(read, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<size_t>(n));
        return bytes;
    }
};

// Every line of the stream, read on a real io_context (the reader thread feeds it).
std::vector<MCPLineStream::Line> drainLines(const std::shared_ptr<MCPLineStream>& stream) {
    asio::io_context io;
    std::vector<MCPLineStream::Line> lines;
    auto collect = [](std::shared_ptr<MCPLineStream> stream,
                      std::vector<MCPLineStream::Line>* lines) -> asio::awaitable<void> {
        for (;;) {
            std::optional<MCPLineStream::Line> line = co_await stream->next();
            if (!line) break;
            lines->push_back(std::move(*line));
        }
    };
    asio::co_spawn(io, collect(stream, &lines), asio::detached);
    io.run();
    return lines;
}

TEST(MCPLineStreamTest, TheReaderSplitsAtLineFeedsAndDropsACarriageReturnBeforeOne) {
    Pipe pipe;
    pipe.send("a\r\nb\n\n  \r\nc\rd\n\xff{\"x\":\"\xc3\"}\n\r\r\nlast\r");
    pipe.closeWrite();
    std::vector<std::string> texts;
    for (const MCPLineStream::Line& line : drainLines(MCPLineStream::reading(pipe.read))) {
        EXPECT_FALSE(line.tooLong);
        texts.push_back(line.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "", "  ", "c\rd", "\xEF\xBF\xBD{\"x\":\"\xEF\xBF\xBD\"}", "\r",
                                               "last\r"}));
}

TEST(MCPLineStreamTest, ALineOverOneMebibyteIsMarkedAndTheRestOfItDropped) {
    const size_t max = MCPLineStream::maxLineBytes;
    Pipe pipe;
    std::thread writer([&] {
        pipe.send(std::string(max + 1, 'x') + "\n");             // one byte too many
        pipe.send(std::string(3 * max, 'y') + "tail\nnext\n");   // far over, then a good line
        pipe.send(std::string(max, 'z') + "\r\n");               // exactly the limit, with CR
        pipe.send(std::string(max, 'w') + "\n");                 // exactly the limit
        pipe.send(std::string(max + 5, 'v'));                    // over, at end of input
        pipe.closeWrite();
    });
    std::vector<MCPLineStream::Line> lines = drainLines(MCPLineStream::reading(pipe.read));
    writer.join();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(lines[0].tooLong);
    EXPECT_TRUE(lines[1].tooLong);
    EXPECT_EQ(lines[2], (MCPLineStream::Line{"next", false}));
    EXPECT_EQ(lines[3], (MCPLineStream::Line{std::string(max, 'z'), false}));
    EXPECT_EQ(lines[4], (MCPLineStream::Line{std::string(max, 'w'), false}));
    EXPECT_TRUE(lines[5].tooLong);
    for (const auto& line : lines) {
        if (line.tooLong) {
            EXPECT_TRUE(line.text.empty());
        }
    }
}

TEST(MCPLineStreamTest, TheReaderThreadIsNamedAndEndsAtEndOfInput) {
    Pipe pipe;
    auto stream = MCPLineStream::reading(pipe.read);
    pipe.send("first\n");
    asio::io_context io;
    std::optional<MCPLineStream::Line> first;
    auto takeOne = [](std::shared_ptr<MCPLineStream> stream,
                      std::optional<MCPLineStream::Line>* first) -> asio::awaitable<void> {
        *first = co_await stream->next();
    };
    asio::co_spawn(io, takeOne(stream, &first), asio::detached);
    io.run();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "first");

    // The reader has named itself before it read the line.
    bool named = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == MCPLineStream::readerThreadName) named = true;
    }
    EXPECT_TRUE(named);
    pipe.closeWrite();
    EXPECT_TRUE(drainLines(stream).empty());
}

TEST(MCPLineStreamTest, AFullQueueHoldsLinesUntilTaken) {
    auto stream = std::make_shared<MCPLineStream>(2);
    EXPECT_TRUE(stream->push({"1", false}));
    EXPECT_TRUE(stream->push({"2", false}));
    std::thread producer([&] {
        stream->push({"3", false});  // waits for room
        stream->finish();
    });
    std::vector<MCPLineStream::Line> lines = drainLines(stream);
    producer.join();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text, "3");
    EXPECT_FALSE(stream->push({"4", false}));  // finished
}

TEST(MCPServerOutputTest, EachReplyIsOneLineAndAClosedReaderDropsTheRestLoggedOnce) {
    Pipe pipe;
    const MCPOutputWriter::Output output = MCPServer::descriptorOutput(pipe.write);
    const std::string large(300'000, 'r');  // more than a pipe holds: written in parts
    std::string received;
    std::thread reader([&] { received = pipe.receiveAll(); });
    output("{\"id\":1}");
    output(large);
    pipe.closeWrite();
    reader.join();
    EXPECT_EQ(received, "{\"id\":1}\n" + large + "\n");

    Pipe closed;
    closed.closeRead();
    const MCPOutputWriter::Output toNobody = MCPServer::descriptorOutput(closed.write);
    ScopedLogRecording log;
    toNobody("one");  // SIGPIPE is ignored, so the process lives on
    toNobody("two");
    EXPECT_EQ(log.sink->messages(),
              std::vector<std::string>{"The MCP client closed the reply stream; later replies are dropped"});
}

TEST(MCPServerOutputTest, NoteWritesOnePrefixedLineToStandardError) {
    Pipe pipe;
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(pipe.write, STDERR_FILENO);
    MCPServer::note("serving x — access is OFF");
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    pipe.closeWrite();
    EXPECT_EQ(pipe.receiveAll(), "morrowlake-mcp: serving x — access is OFF\n");
}

// The whole road over a pipe: reader thread, serving loop, the real handler and a writer.
TEST(MCPServerSessionTest, ASessionOverAPipeAnswersEveryRequestLineOnce) {
    AccessFixture fixture;
    AccessConsentStore(fixture.database->writer()).save(AccessFixture::on(), fixture.clock->now());
    fixture.storeDay({.date = "2024-04-01"});
    asio::io_context io;
    ActorContext context{io.get_executor(), io.get_executor(), nullptr};
    auto box = std::make_shared<AccessSettingsBox>(fixture.database);
    AccessQueries queries(fixture.database, box, fixture.clock, fixture.calendar, RootAvailability::all());
    auto log = std::make_shared<AccessLogStore>(*fixture.database, fixture.clock);
    auto handler = std::make_shared<MCPHandler>(context, queries, log, "mcp", "test");

    Pipe input;
    input.send("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{}}\r\n"
               "\n"
               "   \r\n"
               "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
               "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"morrowlake_list_days\","
               "\"arguments\":{\"from\":\"2024-04-01\",\"to\":\"2024-04-02\"}}}\n"
               "\xff\n"
               "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"ping\"}");  // no final line feed
    input.closeWrite();
    std::vector<std::string> written;
    MCPServer server(handler, [&](const std::string& reply) { written.push_back(reply); });
    bool finished = false;
    asio::co_spawn(io, server.run(MCPLineStream::reading(input.read)), [&](std::exception_ptr) { finished = true; });
    io.run();
    EXPECT_TRUE(finished);

    ASSERT_EQ(written.size(), 4u);
    std::map<std::string, JSONValue> byID;
    for (const std::string& line : written) {
        EXPECT_EQ(line.find('\n'), std::string::npos);
        JSONValue reply = JSONValue::parse(line);
        byID[reply["id"]->jsonString()] = reply;
    }
    EXPECT_EQ(byID["1"]["result"]->string("protocolVersion"), "2025-06-18");
    EXPECT_EQ((*byID["2"]["result"]).boolValue("isError"), false);
    EXPECT_EQ(byID["3"], JSONValue::parse(R"({"id":3,"jsonrpc":"2.0","result":{}})"));
    EXPECT_EQ(byID["null"], JSONValue::parse(R"({"error":{"code":-32700,"message":"Invalid JSON."},"id":null,"jsonrpc":"2.0"})"));
    ASSERT_EQ(log->count(), 1);
    EXPECT_EQ(log->recent(1).at(0).rows, 1);
}

}  // namespace
}  // namespace morrowlake
