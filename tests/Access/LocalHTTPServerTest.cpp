#include "Access/LocalHTTPServer.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "Access/AccessLogStore.hpp"
#include "Access/AccessSettingsBox.hpp"
#include "Access/MCPHandler.hpp"
#include "Core/Concurrency/AsyncEvent.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Settings/AccessConsentStore.hpp"
#include "Support/AccessFixtures.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/ConnectionHolders.hpp"
#include "Support/RecordingLogSink.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;
using testing::ConnectionHolders;
using testing::ManualTimers;
using testing::ScopedLogRecording;

const std::string serverToken = "server-test-token-0123456789abcdefghijklmnopq";

// A plain TCP client. Reads give up after `patience` seconds, so a fault shows as a failure,
// not a hang.
class Client {
public:
    explicit Client(int64_t port, int patienceSeconds = 10)
        : descriptor_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        timeval patience{patienceSeconds, 0};
        ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        int on = 1;
        ::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (!connected_) error_ = errno;
    }
    ~Client() { close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }
    int error() const { return error_; }
    int descriptor() const { return descriptor_; }

    void send(const std::string& bytes) const {
        size_t offset = 0;
        while (offset < bytes.size()) {
            const ssize_t sent = ::send(descriptor_, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
            if (sent <= 0) return;
            offset += static_cast<size_t>(sent);
        }
    }
    void finishSending() const { ::shutdown(descriptor_, SHUT_WR); }
    // Everything until the server closes; `ended` false when the read gave up or failed.
    std::string readAll(bool* ended = nullptr) const {
        std::string result;
        char piece[65536];
        for (;;) {
            const ssize_t count = ::recv(descriptor_, piece, sizeof piece, 0);
            if (count > 0) {
                result.append(piece, static_cast<size_t>(count));
                continue;
            }
            if (ended) *ended = count == 0;
            return result;
        }
    }
    void close() {
        if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    }

private:
    int descriptor_;
    bool connected_ = false;
    int error_ = 0;
};

int status(const std::string& response) {
    if (response.rfind("HTTP/1.1 ", 0) != 0 || response.size() < 12) return 0;
    return std::stoi(response.substr(9, 3));
}

std::string body(const std::string& response) {
    const size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

size_t occurrences(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

// Polls until `condition` holds, for at most 10 s.
template <typename F>
bool eventually(F condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class LocalHTTPServerTest : public ::testing::Test {
protected:
    ScopedLogRecording recording;
    AccessFixture fixture;
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<AccessLogStore> log;
    std::shared_ptr<MCPHandler> handler;
    std::vector<std::shared_ptr<LocalHTTPServer>> servers;
    std::thread runner;

    void SetUp() override {
        AccessConsentStore(fixture.database->writer()).save(AccessFixture::on(), fixture.clock->now());
        for (int i = 0; i < 10; ++i) fixture.storeDay({.date = *LocalDay::dayKey(i, "2024-03-01", fixture.calendar)});
        log = std::make_shared<AccessLogStore>(*fixture.database, fixture.clock);
        handler = std::make_shared<MCPHandler>(context(), queries(), log, "http", "test");
        runner = std::thread([this] { io.run(); });
    }

    void TearDown() override {
        for (auto& server : servers) run(server->stop());
        work.reset();
        io.stop();
        runner.join();
    }

    ActorContext context() { return ActorContext{io.get_executor(), io.get_executor(), timers}; }
    AccessQueries queries() const {
        return AccessQueries(fixture.database, std::make_shared<AccessSettingsBox>(fixture.database), fixture.clock,
                             fixture.calendar, RootAvailability::all());
    }

    // Runs `work` on the io thread and gives its result.
    template <typename F>
    auto onIO(F body) {
        using Result = decltype(body());
        std::promise<Result> promise;
        auto future = promise.get_future();
        asio::post(io, [&] {
            if constexpr (std::is_void_v<Result>) {
                body();
                promise.set_value();
            } else {
                promise.set_value(body());
            }
        });
        return future.get();
    }

    void run(asio::awaitable<void> operation) {
        std::promise<void> done;
        auto future = done.get_future();
        asio::co_spawn(io, std::move(operation), [&](std::exception_ptr failure) {
            if (failure) {
                done.set_exception(failure);
            } else {
                done.set_value();
            }
        });
        future.get();
    }

    std::shared_ptr<LocalHTTPServer> makeServer(int64_t port = 0, double readTimeout = 5, int64_t limit = 32,
                                                bool withHandler = true, int64_t maxOpen = 0) {
        HTTPRouter router(queries(), serverToken, port, log);
        auto server = std::make_shared<LocalHTTPServer>(context(), router, withHandler ? handler : nullptr, port,
                                                        readTimeout, limit, maxOpen);
        servers.push_back(server);
        return server;
    }
    std::shared_ptr<LocalHTTPServer> started(int64_t limit = 32, int64_t maxOpen = 0) {
        auto server = makeServer(0, 5, limit, true, maxOpen);
        run(server->start());
        return server;
    }

    static std::string get(int64_t port, const std::string& target = "/v1/openapi.json") {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
               "\r\nAuthorization: Bearer " + serverToken + "\r\n\r\n";
    }
    static std::string post(int64_t port, const std::string& content) {
        return "POST /mcp HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\nAuthorization: Bearer " + serverToken +
               "\r\nContent-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
    }
    static std::string exchange(int64_t port, const std::string& request) {
        Client client(port);
        client.send(request);
        return client.readAll();
    }

    // The connections admitted and not ended.
    static bool openIs(const std::shared_ptr<LocalHTTPServer>& server, int64_t count) {
        return eventually([&] { return server->gate()->open() == count; });
    }
    // Waits until `count` read timers are armed.
    bool readTimersArmed(size_t count) {
        return eventually([&] { return onIO([&] { return timers->pendingSleeps().size(); }) >= count; });
    }
};

TEST_F(LocalHTTPServerTest, OnASystemPortItAnswersOneRequestPerConnectionAndCloses) {
    auto server = started();
    ASSERT_TRUE(server->isRunning());
    const int64_t port = *server->port();
    EXPECT_GT(port, 0);
    EXPECT_EQ(recording.sink->messages(LogLevel::notice).back(), "Local API listening on 127.0.0.1:" + std::to_string(port));

    // The Host check and the document both use the bound port.
    const std::string answer = exchange(port, get(port));
    EXPECT_EQ(status(answer), 200) << answer;
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos);
    EXPECT_NE(body(answer).find("\"http://127.0.0.1:" + std::to_string(port) + "\""), std::string::npos);

    // Two requests in one write: one answer, then the end.
    Client both(port);
    both.send(get(port) + get(port, "/v1/days"));
    bool ended = false;
    const std::string one = both.readAll(&ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(occurrences(one, "HTTP/1.1 "), 1u);
    EXPECT_EQ(log->recent(1).at(0).action, "openapi");

    // A client that keeps its side open still gets its one answer and the close.
    Client open(port);
    open.send(get(port, "/v1/days?from=2024-03-01&to=2024-03-03"));
    const std::string days = open.readAll(&ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(status(days), 200);
    EXPECT_EQ(log->recent(1).at(0).rows, 3);

    // A head that arrives a byte at a time.
    Client slow(port);
    for (char c : get(port)) slow.send(std::string(1, c));
    EXPECT_EQ(status(slow.readAll()), 200);

    EXPECT_TRUE(openIs(server, 0));
}

TEST_F(LocalHTTPServerTest, WithEveryPlaceTakenTheConnectionSilentLongestMakesRoom) {
    auto server = started(32, 32);
    const int64_t port = *server->port();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 32; ++i) clients.push_back(std::make_unique<Client>(port));
    ASSERT_TRUE(openIs(server, 32));
    ASSERT_TRUE(readTimersArmed(32));
    // Silence past the grace shows them slow.
    std::this_thread::sleep_for(std::chrono::duration<double>(2 * ConnectionGate::defaultGrace));

    // Each newcomer closes the connection that has waited longest since its last byte: first
    // the first one, then the second, not the newcomer before it.
    Client newcomer(port);
    bool ended = false;
    EXPECT_EQ(clients[0]->readAll(&ended), "");
    EXPECT_TRUE(ended);
    Client next(port);
    EXPECT_EQ(clients[1]->readAll(&ended), "");
    EXPECT_TRUE(ended);
    EXPECT_EQ(server->gate()->open(), 32);
    for (Client* served : {&newcomer, &next, clients[31].get()}) {
        served->send(get(port));
        EXPECT_EQ(status(served->readAll()), 200);
    }
    EXPECT_TRUE(openIs(server, 29));

    clients.clear();
    EXPECT_TRUE(openIs(server, 0));

    // Nothing is logged per connection: the window's count when it closes.
    auto counted = [&](const std::string& line) {
        const auto errors = recording.sink->messages(LogLevel::error);
        return std::count(errors.begin(), errors.end(), line);
    };
    const std::string evicted = "Evicted 2 waiting connections in the last 10 s: all slots busy";
    EXPECT_EQ(counted(evicted), 0);
    onIO([&] { timers->advance(RefusalLog::windowSeconds); });
    EXPECT_TRUE(eventually([&] { return counted(evicted) == 1; }));
    EXPECT_TRUE(recording.sink->messages(LogLevel::error).size() == 1)
        << ::testing::PrintToString(recording.sink->messages(LogLevel::error));
}

// An MCP handler that answers only once the test lets it: its requests stay being answered.
class HeldHandler final : public MCPResponding {
public:
    asio::awaitable<std::optional<std::string>> respond(std::string) override {
        ++arrived;
        co_await released.wait();
        co_return std::string(R"({"id":1,"jsonrpc":"2.0","result":{}})");
    }
    AsyncEvent released;
    std::atomic<int> arrived = 0;
};

TEST_F(LocalHTTPServerTest, AConnectionBeingAnsweredIsNeverEvictedAndRefusalsAreCounted) {
    // One answering slot, two places.
    auto held = std::make_shared<HeldHandler>();
    auto server =
        std::make_shared<LocalHTTPServer>(context(), HTTPRouter(queries(), serverToken, 0, log), held, 0, 5, 1, 2);
    servers.push_back(server);
    run(server->start());
    const int64_t port = *server->port();
    const std::string ping = post(port, R"({"jsonrpc":"2.0","id":1,"method":"ping"})");

    Client first(port);
    first.send(ping);
    ASSERT_TRUE(eventually([&] { return held->arrived == 1; }));
    Client idle(port);
    ASSERT_TRUE(readTimersArmed(2));
    std::this_thread::sleep_for(std::chrono::duration<double>(2 * ConnectionGate::defaultGrace));

    // The idle one gives way, though it came later than the one being answered.
    Client second(port);
    bool ended = false;
    EXPECT_EQ(idle.readAll(&ended), "");
    EXPECT_TRUE(ended);
    // Its request is complete and waits in line for the answering slot.
    second.send(ping);
    ASSERT_TRUE(eventually([&] { return server->gate()->inLine() == 1; }));
    EXPECT_EQ(held->arrived, 1);

    // One being answered, one in line: refused, closed without an answer.
    for (int i = 0; i < 3; ++i) {
        Client refused(port);
        EXPECT_EQ(refused.readAll(&ended), "");
        EXPECT_TRUE(ended);
    }
    EXPECT_EQ(server->gate()->open(), 2);

    held->released.set();
    EXPECT_EQ(status(first.readAll()), 200);
    EXPECT_EQ(status(second.readAll()), 200);
    EXPECT_EQ(held->arrived, 2);
    ASSERT_TRUE(openIs(server, 0));

    // Stopping writes the open window at once.
    run(server->stop());
    EXPECT_EQ(recording.sink->messages(LogLevel::error),
              (std::vector<std::string>{"Refused 3 connections in the last 10 s: all slots busy",
                                        "Evicted 1 waiting connections in the last 10 s: all slots busy"}));
}

TEST_F(LocalHTTPServerTest, UnderAFloodOfReconnectingHoldersANormalClientIsAnswered) {
    auto server = started(32, 32);
    const int64_t port = *server->port();
    int answered = 0;
    {
        ConnectionHolders holders(port, 64);
        ASSERT_TRUE(eventually([&] { return holders.reopened() >= 64; }));  // the flood is on
        // A client shut out is closed without a byte at once; one answered late is still answered.
        for (int i = 0; i < 10; ++i) {
            Client client(port);
            client.send(get(port));
            bool ended = false;
            const std::string answer = client.readAll(&ended);
            if (ended && status(answer) == 200) ++answered;
        }
        EXPECT_LE(server->gate()->open(), 32);
    }
    EXPECT_GE(answered, 9);
    ASSERT_TRUE(openIs(server, 0));

    // Tens of thousands of evictions, one line.
    onIO([&] { timers->advance(RefusalLog::windowSeconds); });
    auto evictionLines = [&] {
        const auto errors = recording.sink->messages(LogLevel::error);
        return std::count_if(errors.begin(), errors.end(),
                             [](const std::string& line) { return line.rfind("Evicted ", 0) == 0; });
    };
    EXPECT_TRUE(eventually([&] { return evictionLines() == 1; }));
    EXPECT_LE(recording.sink->messages(LogLevel::error).size(), 2u)
        << ::testing::PrintToString(recording.sink->messages(LogLevel::error));
}

TEST_F(LocalHTTPServerTest, HoldersThatReconnectWithUnfinishedHeadsDoNotShutNormalClientsOut) {
    // With room for every holder, and with fewer places than holders, where slow ones give way.
    for (int64_t maxOpen : {int64_t{0}, int64_t{64}}) {
        SCOPED_TRACE(maxOpen);
        auto server = started(32, maxOpen);
        const int64_t port = *server->port();
        int answered = 0;
        {
            ConnectionHolders holders(port, 100, "GET /v1/overview HTTP/1.1\r\n");
            ASSERT_TRUE(eventually([&] { return server->gate()->open() >= std::min<int64_t>(100, maxOpen ? maxOpen : 100); }));
            for (int i = 0; i < 20; ++i) {
                Client client(port);
                client.send(get(port, "/v1/overview"));
                bool ended = false;
                const std::string answer = client.readAll(&ended);
                if (ended && status(answer) == 200) ++answered;
            }
            EXPECT_LE(server->gate()->answering(), 32);
        }
        EXPECT_GE(answered, 18);
        run(server->stop());
    }
}

TEST_F(LocalHTTPServerTest, ARequestThatDoesNotArriveInTimeGets408) {
    auto server = makeServer(0, 5);
    run(server->start());
    const int64_t port = *server->port();
    Client client(port);
    client.send("GET /v1/openapi.json HT");
    ASSERT_TRUE(openIs(server, 1));
    ASSERT_TRUE(readTimersArmed(1));
    // A byte a second buys no time: the deadline counts from accept.
    for (char c : std::string("TP/1.1")) {
        onIO([&] { timers->advance(0.8); });
        client.send(std::string(1, c));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    onIO([&] { timers->advance(5 - 6 * 0.8); });
    bool ended = false;
    const std::string answer = client.readAll(&ended);
    EXPECT_TRUE(ended);  // the answer is followed by the end of our side
    EXPECT_EQ(status(answer), 408);
    EXPECT_EQ(body(answer), HTTPConnection::timedOut(5).bodyString());
    client.close();
    EXPECT_TRUE(openIs(server, 0));
}

TEST_F(LocalHTTPServerTest, LimitsAreAnsweredAsTheyAreReached) {
    auto server = started();
    const int64_t port = *server->port();
    struct Case {
        std::string label;
        std::string request;
        HTTPResponse answer;
    };
    const std::string prefix = "POST /mcp HTTP/1.1\r\nContent-Length: 65536\r\nX-Pad: ";
    const std::string head8192 = prefix + std::string(8192 - prefix.size(), 'p');
    const std::vector<Case> cases = {
        {"431", "GET /" + std::string(8200, 'a'), HTTPConnection::headersTooLarge()},
        {"400", "GET\r\n\r\n", HTTPConnection::malformed()},
        {"port not a number", "GET /v1/openapi.json HTTP/1.1\r\nHost: 127.0.0.1:abc\r\n\r\n",
         HTTPConnection::malformed()},
        {"two Host headers", "GET /v1/openapi.json HTTP/1.1\r\nHost: localhost\r\nHost: localhost\r\n\r\n",
         HTTPConnection::malformed()},
        {"two lengths", "POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
         HTTPConnection::malformed()},
        {"HTTP/9.9", "GET /v1/openapi.json HTTP/9.9\r\nHost: localhost\r\n\r\n", HTTPConnection::malformed()},
        // Answered from the head alone: the body is never sent.
        {"413 body", "POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: 65537\r\n\r\n",
         HTTPConnection::bodyTooLarge()},
        {"413 total", head8192 + "\r\n\r\n" + std::string(65536, 'b'), HTTPConnection::tooLarge()},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        Client client(port);
        client.send(row.request);
        const std::string answer = client.readAll();
        EXPECT_EQ(status(answer), row.answer.status);
        EXPECT_EQ(body(answer), row.answer.bodyString());
    }

    // A body of exactly 65536 bytes is read and served.
    std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping","pad":")";
    ping += std::string(65536 - ping.size() - 2, 'x') + "\"}";
    ASSERT_EQ(ping.size(), 65536u);
    const std::string served = exchange(port, post(port, ping));
    EXPECT_EQ(status(served), 200) << served.substr(0, 300);
    EXPECT_EQ(body(served), R"({"id":1,"jsonrpc":"2.0","result":{}})");
    EXPECT_TRUE(openIs(server, 0));
}

// Heads that HTTP/1.1 forbids: each answered 400 at once, as it arrives (the read time-out
// never fires here: the timers are the test's), with the parser's reason in the log.
TEST_F(LocalHTTPServerTest, HeadsThatHTTPForbidsGet400AtOnceWithTheirReason) {
    auto server = started();
    const std::string port = std::to_string(*server->port());
    const std::string host = "Host: 127.0.0.1:" + port + "\r\n";
    const std::string auth = "Authorization: Bearer " + serverToken + "\r\n";
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    auto withLength = [&](const std::string& length) {
        return "POST /mcp HTTP/1.1\r\n" + host + auth + "Content-Length: " + length + "\r\n\r\n" + ping;
    };
    struct Case {
        std::string label;
        std::string head;
        int status;
        std::string reason;
    };
    const std::string length = "Content-Length is not a number of bytes.";
    const std::string name = "A header name is not an HTTP token.";
    const std::string hostForm = "The Host header is not a host and port.";
    const std::string line = "Malformed request line.";
    const std::vector<Case> cases = {
        {"Content-Length abc", withLength("abc"), 400, length},
        {"Content-Length +40", withLength("+40"), 400, length},
        {"Content-Length 4 0", withLength("4 0"), 400, length},
        {"Content-Length over 2^63", withLength("9223372036854775808"), 413, ""},
        {"Content-Length 2^70", withLength("1180591620717411303424"), 413, ""},
        {"an empty name", "GET /v1/overview HTTP/1.1\r\n" + host + ": x\r\n\r\n", 400, name},
        {"a space in a name", "GET /v1/overview HTTP/1.1\r\n" + host + "X Y: x\r\n\r\n", 400, name},
        {"a tab in a name", "GET /v1/overview HTTP/1.1\r\n" + host + "X\tY: x\r\n\r\n", 400, name},
        {"a NUL in a name", "GET /v1/overview HTTP/1.1\r\n" + host + std::string("X\0Y: x\r\n\r\n", 11), 400, name},
        {"a non-token name", "GET /v1/overview HTTP/1.1\r\n" + host + "X/Y: x\r\n\r\n", 400, name},
        {"a blank before the colon", "GET /v1/overview HTTP/1.1\r\n" + host + "Accept : x\r\n\r\n", 400, name},
        {"obs-fold", "GET /v1/overview HTTP/1.1\r\n" + host + "X-A: one\r\n two\r\n\r\n", 400,
         "A header line continues the one before it (obs-fold)."},
        {"a NUL in a value", "GET /v1/overview HTTP/1.1\r\n" + host + std::string("X-A: o\0e\r\n\r\n", 12), 400,
         "A header value holds a control character."},
        {"a bare CR in a value", "GET /v1/overview HTTP/1.1\r\n" + host + "X-A: o\re\r\n\r\n", 400,
         "A bare CR in the request head."},
        {"no version", "GET /v1/overview\r\n" + host + "\r\n", 400, line},
        {"four parts", "GET /v1/overview HTTP/1.1 x\r\n" + host + "\r\n", 400, line},
        {"two spaces", "GET  /v1/overview HTTP/1.1\r\n" + host + "\r\n", 400, line},
        {"Host [::1]junk", "GET /v1/overview HTTP/1.1\r\nHost: [::1]junk\r\n\r\n", 400, hostForm},
        {"an empty port", "GET /v1/overview HTTP/1.1\r\nHost: 127.0.0.1:\r\n\r\n", 400, hostForm},
        {"a Host with a path", "GET /v1/overview HTTP/1.1\r\nHost: 127.0.0.1/v1\r\n\r\n", 400, hostForm},
        {"a method that is not ASCII", "PO\xC5\xBFT /mcp HTTP/1.1\r\n" + host + auth + "Content-Length: " +
                                           std::to_string(ping.size()) + "\r\n\r\n" + ping,
         400, "The method is not an HTTP token."},
        {"bare LFs", "GET /v1/overview HTTP/1.1\nHost: 127.0.0.1:" + port + "\n" + "Authorization: Bearer " +
                         serverToken + "\n\n",
         400, "A line of the request head ends in a bare LF, not CR LF."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        Client client(*server->port(), 3);
        client.send(row.head);  // and the connection stays open: the answer must not wait for more
        bool ended = false;
        const std::string answer = client.readAll(&ended);
        EXPECT_TRUE(ended);
        EXPECT_EQ(status(answer), row.status) << answer.substr(0, 200);
        if (!row.reason.empty()) {
            EXPECT_EQ(body(answer), HTTPConnection::malformed().bodyString());
            const auto lines = recording.sink->messages(LogLevel::debug);
            EXPECT_NE(std::find(lines.begin(), lines.end(), "Refused a request head: " + row.reason), lines.end())
                << ::testing::PrintToString(lines);
        }
    }
    // Its well-formed twin is served.
    EXPECT_EQ(status(exchange(*server->port(), withLength(std::to_string(ping.size())))), 200);
    EXPECT_TRUE(openIs(server, 0));
}

TEST_F(LocalHTTPServerTest, AClientThatStopsSendingHalfwayIsClosedWithoutAnAnswer) {
    auto server = started();
    const int64_t port = *server->port();
    Client client(port);
    client.send("GET /v1/openapi.json HTTP/1.1\r\nHost: loc");
    client.finishSending();
    bool ended = false;
    EXPECT_EQ(client.readAll(&ended), "");
    EXPECT_TRUE(ended);
    EXPECT_TRUE(openIs(server, 0));
}

TEST_F(LocalHTTPServerTest, APortInUseFailsTheStartAndLeavesNothingBound) {
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const int64_t taken = ntohs(address.sin_port);

    auto server = makeServer(taken);
    try {
        run(server->start());
        ADD_FAILURE() << "started on a taken port";
    } catch (const LocalHTTPServer::ServerError& error) {
        EXPECT_EQ(std::string(error.what()), "The local API could not start: " + error.message());
        EXPECT_EQ(error.message(), std::error_code(EADDRINUSE, std::system_category()).message());
    }
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(server->port(), std::nullopt);

    // Once the port is free the same server starts on it.
    ::close(holder);
    run(server->start());
    EXPECT_EQ(server->port(), taken);
}

TEST_F(LocalHTTPServerTest, PortsAreClampedAndAStartWhileRunningReturnsAtOnce) {
    const std::vector<std::pair<int64_t, int64_t>> ports = {{-1, 0}, {0, 0}, {8787, 8787}, {65535, 65535}, {70000, 65535}};
    for (const auto& [given, clamped] : ports) EXPECT_EQ(LocalHTTPServer::clampedPort(given), clamped);

    auto server = started();
    const std::optional<int64_t> port = server->port();
    run(server->start());
    EXPECT_EQ(server->port(), port);
    EXPECT_EQ(occurrences(::testing::PrintToString(recording.sink->messages(LogLevel::notice)), "listening"), 1u);
}

TEST_F(LocalHTTPServerTest, StopClosesTheListenerAndLeavesAdmittedConnectionsToFinish) {
    auto server = started();
    const int64_t port = *server->port();
    Client admitted(port);
    ASSERT_TRUE(openIs(server, 1));

    run(server->stop());
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(server->port(), std::nullopt);
    EXPECT_EQ(recording.sink->messages(LogLevel::notice).back(), "Local API stopped");
    Client late(port);
    EXPECT_FALSE(late.connected());
    EXPECT_EQ(late.error(), ECONNREFUSED);

    // The admitted one is still served, with the port it was admitted on.
    admitted.send(get(port));
    EXPECT_EQ(status(admitted.readAll()), 200);
    EXPECT_TRUE(openIs(server, 0));

    // A stopped server stops again quietly, and starts again with the same gate.
    run(server->stop());
    EXPECT_EQ(recording.sink->messages(LogLevel::notice).back(), "Local API stopped");
    run(server->start());
    ASSERT_TRUE(server->isRunning());
    EXPECT_EQ(status(exchange(*server->port(), get(*server->port()))), 200);
}

TEST_F(LocalHTTPServerTest, EverySocketOfTheServerIsCloseOnExec) {
    auto server = started();
    const int64_t port = *server->port();
    Client client(port);
    ASSERT_TRUE(openIs(server, 1));

    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int descriptor = std::stoi(entry.path().filename().string());
        struct stat info{};
        if (::fstat(descriptor, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
        if (local.sin_family != AF_INET || ntohs(local.sin_port) != port) continue;
        EXPECT_TRUE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC) << descriptor;
        ++checked;
    }
    EXPECT_EQ(checked, 2);  // the listener and the accepted connection
}

TEST_F(LocalHTTPServerTest, WithoutAHandlerMCPIs503) {
    auto server = makeServer(0, 5, 32, false);
    run(server->start());
    const int64_t port = *server->port();
    const std::string answer = exchange(port, post(port, R"({"jsonrpc":"2.0","id":1,"method":"ping"})"));
    EXPECT_EQ(status(answer), 503);
}

}  // namespace
}  // namespace morrowlake

namespace morrowlake {
namespace {

using testing::AsyncTest;

asio::awaitable<std::string> outcome(std::shared_ptr<ContinuationBox> box) {
    std::string result = "resumed";
    try {
        co_await box->wait();
    } catch (const std::runtime_error& error) {
        result = error.what();
    }
    co_return result;
}

TEST(ContinuationBoxTest, TheFirstReportWinsAndLaterOnesDoNothing) {
    AsyncTest async;
    auto failed = std::make_shared<ContinuationBox>();
    auto waiting = async.spawn(outcome(failed));
    async.drain();
    EXPECT_FALSE(*waiting);
    EXPECT_TRUE(failed->fail(std::make_exception_ptr(std::runtime_error("port taken"))));
    EXPECT_FALSE(failed->fail(std::make_exception_ptr(std::runtime_error("again"))));
    failed->succeed();
    EXPECT_EQ(async.run(outcome(failed)), "port taken");  // a late waiter resumes at once
    async.drain();
    EXPECT_TRUE(*waiting);

    auto succeeded = std::make_shared<ContinuationBox>();
    succeeded->succeed();
    EXPECT_FALSE(succeeded->fail(std::make_exception_ptr(std::runtime_error("too late"))));
    EXPECT_EQ(async.run(outcome(succeeded)), "resumed");
}

TEST(ListenerCancellationTest, WaitersResumeOnceItFinishes) {
    AsyncTest async;
    auto cancellation = std::make_shared<ListenerCancellation>();
    auto wait = [](std::shared_ptr<ListenerCancellation> signal) -> asio::awaitable<void> { co_await signal->wait(); };
    auto first = async.spawn(wait(cancellation));
    auto second = async.spawn(wait(cancellation));
    async.drain();
    EXPECT_FALSE(*first || *second);
    cancellation->finish();
    async.drain();
    EXPECT_TRUE(*first && *second);
    EXPECT_TRUE(cancellation->isFinished());
    async.run(wait(cancellation));  // finished already: at once
}

}  // namespace
}  // namespace morrowlake
