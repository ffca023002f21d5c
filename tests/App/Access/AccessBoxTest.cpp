#include "App/Access/AccessBox.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <stdexcept>

#include "Access/AccessSettingsBox.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Encryption/KeychainStoring.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

// A keyring stand-in: the calls run when the test polls the blocking pool.
class FakeTokens final : public AccessTokenProviding {
public:
    std::optional<std::string> token() override {
        ++reads;
        return stored;
    }
    std::string ensureToken() override {
        ++ensures;
        if (failEnsure) throw std::runtime_error("The keyring is locked.");
        if (!stored) stored = next();
        return *stored;
    }
    std::string regenerate() override {
        ++regenerations;
        if (failRegenerate) throw std::runtime_error("The keyring refused the new token.");
        stored = next();
        return *stored;
    }
    std::string next() { return "token-" + std::to_string(++issued) + "-abcdefghijklmnopqrstuvwxyz0123456"; }

    std::optional<std::string> stored;
    bool failEnsure = false;
    bool failRegenerate = false;
    int reads = 0;
    int ensures = 0;
    int regenerations = 0;
    int issued = 0;
};

// A server whose start and stop finish when the test releases them.
class FakeServer final : public AccessServer {
public:
    explicit FakeServer(AccessServerParts parts) : parts(std::move(parts)) {}

    MainTask<void> start() override {
        ++starts;
        co_await startGate.wait();
        if (startFailure) throw std::runtime_error(*startFailure);
        running = true;
    }
    MainTask<void> stop() override {
        ++stops;
        co_await stopGate.wait();
        running = false;
    }
    std::optional<int64_t> port() const override {
        if (!running) return std::nullopt;
        return parts.port == 0 ? 49999 : parts.port;
    }

    AccessServerParts parts;
    MainEvent startGate;
    MainEvent stopGate;
    std::optional<std::string> startFailure;
    bool running = false;
    int starts = 0;
    int stops = 0;
};

MainTask<void> track(MainTask<void> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

ExternalAccessSettings accessOn(int port = 47615, bool http = true) {
    ExternalAccessSettings settings;
    settings.enabled = true;
    settings.httpEnabled = http;
    settings.httpPort = port;
    return settings;
}

class AccessBoxTest : public ::testing::Test {
protected:
    AccessBoxTest() {
        testing::qtApplication();
        box = std::make_shared<AccessBox>(tokens, pool.get_executor(), [this](const AccessServerParts& parts) {
            auto server = std::make_shared<FakeServer>(parts);
            servers.push_back(server);
            return server;
        });
    }

    AccessBox::Store store() const { return {database, clock}; }
    // Starts an operation; it runs as far as the first thing the test has not released.
    std::shared_ptr<bool> begin(MainTask<void> task) {
        auto done = std::make_shared<bool>(false);
        MainTask<void>::startDetached(track(std::move(task), done.get()));
        testing::drainMainLoop();
        return done;
    }
    void releaseKeyring() {
        pool.restart();
        pool.poll();
        testing::drainMainLoop();
    }
    void releaseStart(size_t index) {
        servers.at(index)->startGate.set();
        testing::drainMainLoop();
    }
    void releaseStop(size_t index) {
        servers.at(index)->stopGate.set();
        testing::drainMainLoop();
    }
    // Everything released as it comes.
    void finish(MainTask<void> task) {
        auto done = begin(std::move(task));
        for (int round = 0; round < 8 && !*done; ++round) {
            releaseKeyring();
            for (size_t index = 0; index < servers.size(); ++index) {
                releaseStart(index);
                releaseStop(index);
            }
        }
        ASSERT_TRUE(*done);
    }
    void expectStopped() {
        EXPECT_FALSE(box->server());
        EXPECT_FALSE(box->isHTTPRunning);
        EXPECT_FALSE(box->isStarting);
        EXPECT_EQ(box->boundPort, std::nullopt);
        EXPECT_EQ(box->lastError, std::nullopt);
        for (const auto& server : servers) EXPECT_FALSE(server->running);
    }

    asio::io_context pool;
    asio::executor_work_guard<asio::io_context::executor_type> keep{pool.get_executor()};
    std::shared_ptr<FakeTokens> tokens = std::make_shared<FakeTokens>();
    std::vector<std::shared_ptr<FakeServer>> servers;
    std::shared_ptr<AccessBox> box;
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
};

TEST_F(AccessBoxTest, ANewBoxHoldsNothing) {
    EXPECT_EQ(box->token, std::nullopt);
    EXPECT_FALSE(box->isRevealingToken);
    EXPECT_EQ(box->generation(), 0);
    EXPECT_FALSE(box->applied());
    EXPECT_FALSE(box->consent());
    EXPECT_TRUE(box->recent->empty());
    expectStopped();
}

TEST_F(AccessBoxTest, AccessAndHTTPOnStartTheServerWithTheToken) {
    finish(box->apply(accessOn(47700), store()));
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_TRUE(servers[0]->running);
    EXPECT_EQ(servers[0]->parts.port, 47700);
    EXPECT_EQ(servers[0]->parts.token, tokens->stored);
    EXPECT_EQ(servers[0]->parts.database, database);
    EXPECT_EQ(servers[0]->parts.consent, box->consent());
    EXPECT_EQ(box->token, tokens->stored);
    EXPECT_TRUE(box->isHTTPRunning);
    EXPECT_FALSE(box->isStarting);
    EXPECT_EQ(box->boundPort, std::optional<int>(47700));
    EXPECT_EQ(box->server(), servers[0]);
    EXPECT_EQ(box->applied(), accessOn(47700));
    EXPECT_EQ(box->consent()->access(), accessOn(47700));
}

TEST_F(AccessBoxTest, NothingStartsWithoutAccessHTTPOrDatabase) {
    struct Case {
        const char* name;
        ExternalAccessSettings settings;
        bool database;
    } cases[] = {
        {"access off", ExternalAccessSettings{}, true},
        {"http off", accessOn(47615, false), true},
        {"no database", accessOn(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        finish(box->apply(accessOn(), store()));
        ASSERT_TRUE(box->isHTTPRunning);
        std::shared_ptr<Database> kept = database;
        if (!c.database) database = nullptr;
        finish(box->apply(c.settings, store()));
        expectStopped();
        EXPECT_EQ(box->consent()->access(), c.settings);
        database = kept;
    }
    EXPECT_EQ(tokens->ensures, 3) << "only the starts asked for the token";
    EXPECT_TRUE(box->token->has_value()) << "turning access off keeps the token on show";
}

TEST_F(AccessBoxTest, OnThenOffEndsStoppedWhateverFinishesFirst) {
    // Off while the keyring call runs: the token arrives for a stale generation.
    {
        auto on = begin(box->apply(accessOn(), store()));
        EXPECT_TRUE(box->isStarting);
        finish(box->apply(ExternalAccessSettings{}, store()));
        releaseKeyring();
        EXPECT_TRUE(*on);
        EXPECT_TRUE(servers.empty());
        EXPECT_EQ(box->token, std::nullopt) << "a stale token is dropped";
        expectStopped();
    }
    // Off while the listener starts, its stop released before the start.
    {
        auto on = begin(box->apply(accessOn(), store()));
        releaseKeyring();
        ASSERT_EQ(servers.size(), 1u);
        auto off = begin(box->apply(ExternalAccessSettings{}, store()));
        releaseStop(0);
        EXPECT_TRUE(*off);
        releaseStart(0);
        EXPECT_TRUE(*on);
        EXPECT_EQ(servers[0]->stops, 2) << "the stale start stops its own server";
        expectStopped();
    }
    // Off while the listener starts, the start released before the stop.
    {
        auto on = begin(box->apply(accessOn(), store()));
        releaseKeyring();
        ASSERT_EQ(servers.size(), 2u);
        auto off = begin(box->apply(ExternalAccessSettings{}, store()));
        releaseStart(1);
        releaseStop(1);
        EXPECT_TRUE(*off);
        EXPECT_TRUE(*on);
        expectStopped();
    }
}

TEST_F(AccessBoxTest, TheSamePortKeepsTheServerAndTokenButTakesTheNewScopes) {
    finish(box->apply(accessOn(), store()));
    ASSERT_EQ(servers.size(), 1u);
    const auto token = box->token.get();
    ExternalAccessSettings narrowed = accessOn();
    narrowed.rawEvents = false;
    finish(box->apply(narrowed, store()));
    EXPECT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0]->stops, 0);
    EXPECT_EQ(tokens->ensures, 1);
    EXPECT_EQ(box->token, token);
    EXPECT_TRUE(box->isHTTPRunning);
    EXPECT_FALSE(box->consent()->access().rawEvents) << "the running server's queries read it at once";
}

TEST_F(AccessBoxTest, ANewPortRestartsTheServerThere) {
    finish(box->apply(accessOn(47700), store()));
    finish(box->apply(accessOn(47701), store()));
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_FALSE(servers[0]->running);
    EXPECT_TRUE(servers[1]->running);
    EXPECT_EQ(servers[1]->parts.port, 47701);
    EXPECT_EQ(servers[1]->parts.token, servers[0]->parts.token);
    EXPECT_EQ(box->boundPort, std::optional<int>(47701));

    // The port shown is the one the server reports.
    finish(box->apply(accessOn(0), store()));
    EXPECT_EQ(box->boundPort, std::optional<int>(49999));
}

TEST_F(AccessBoxTest, AStartThatEndsForAStaleGenerationIsStopped) {
    auto first = begin(box->apply(accessOn(47700), store()));
    releaseKeyring();
    ASSERT_EQ(servers.size(), 1u);
    auto second = begin(box->apply(accessOn(47701), store()));
    releaseStop(0);
    releaseKeyring();
    ASSERT_EQ(servers.size(), 2u);
    releaseStart(0);  // the first listener comes up late
    EXPECT_TRUE(*first);
    EXPECT_FALSE(servers[0]->running);
    EXPECT_EQ(box->server(), servers[1]);
    EXPECT_TRUE(box->isStarting);
    releaseStart(1);
    EXPECT_TRUE(*second);
    EXPECT_TRUE(box->isHTTPRunning);
    EXPECT_EQ(box->boundPort, std::optional<int>(47701));
}

TEST_F(AccessBoxTest, FailedStartsShowTheirReason) {
    // The listener cannot start.
    {
        auto on = begin(box->apply(accessOn(), store()));
        releaseKeyring();
        servers[0]->startFailure = "The local API could not start: the port is taken";
        releaseStart(0);
        releaseStop(0);
        EXPECT_TRUE(*on);
        EXPECT_EQ(box->lastError, std::optional<std::string>("The local API could not start: the port is taken"));
        EXPECT_FALSE(box->isHTTPRunning);
        EXPECT_FALSE(box->isStarting);
        EXPECT_FALSE(box->server());
        EXPECT_EQ(servers[0]->stops, 1) << "the half-started server is stopped";
    }
    // The keyring cannot give a token.
    {
        tokens->failEnsure = true;
        finish(box->apply(accessOn(47800), store()));
        EXPECT_EQ(box->lastError, std::optional<std::string>("The keyring is locked."));
        EXPECT_EQ(servers.size(), 1u) << "no server built";
        EXPECT_FALSE(box->isStarting);
    }
    // A later good start clears the error.
    tokens->failEnsure = false;
    finish(box->apply(accessOn(47801), store()));
    EXPECT_EQ(box->lastError, std::nullopt);
    EXPECT_TRUE(box->isHTTPRunning);
}

TEST_F(AccessBoxTest, RegenerateStopsTheServerAndShowsTheNewTokenMasked) {
    finish(box->apply(accessOn(), store()));
    const auto old = box->token.get();
    box->isRevealingToken = true;
    finish(box->regenerateToken());
    EXPECT_FALSE(servers[0]->running);
    EXPECT_FALSE(box->isHTTPRunning);
    EXPECT_NE(box->token, old);
    EXPECT_EQ(box->token, tokens->stored);
    EXPECT_FALSE(box->isRevealingToken);
    EXPECT_EQ(servers.size(), 1u) << "the caller re-applies";

    finish(box->apply(accessOn(), store()));
    EXPECT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[1]->parts.token, tokens->stored);
}

TEST_F(AccessBoxTest, AFailedRegenerateKeepsTheOldToken) {
    finish(box->apply(accessOn(), store()));
    const auto old = box->token.get();
    tokens->failRegenerate = true;
    finish(box->regenerateToken());
    EXPECT_EQ(box->token, old);
    EXPECT_EQ(box->lastError, std::optional<std::string>("The keyring refused the new token."));
    EXPECT_FALSE(box->isHTTPRunning);
    EXPECT_FALSE(box->server());
}

TEST_F(AccessBoxTest, LoadTokenReadsOnlyWhileAccessIsOnAndDropsAStaleRead) {
    tokens->stored = "stored-token-abcdefghijklmnopqrstuvwxyz0123456";
    finish(box->loadToken());
    EXPECT_EQ(tokens->reads, 0) << "before the first apply";

    finish(box->apply(ExternalAccessSettings{}, store()));
    finish(box->loadToken());
    EXPECT_EQ(tokens->reads, 0) << "the applied access is off";

    finish(box->apply(accessOn(47615, false), store()));
    finish(box->loadToken());
    EXPECT_EQ(tokens->reads, 1);
    EXPECT_EQ(box->token, tokens->stored);

    box->token = std::nullopt;
    auto load = begin(box->loadToken());
    finish(box->stopServer());
    releaseKeyring();
    EXPECT_TRUE(*load);
    EXPECT_EQ(box->token, std::nullopt) << "the read finished for a stale generation";
}

TEST_F(AccessBoxTest, StopServerStopsAndForgetsIt) {
    finish(box->apply(accessOn(), store()));
    const auto generation = box->generation();
    finish(box->stopServer());
    EXPECT_GT(box->generation(), generation);
    expectStopped();
    EXPECT_EQ(servers[0]->stops, 1);
    finish(box->stopServer());
    EXPECT_EQ(servers[0]->stops, 1) << "harmless when nothing runs";
}

TEST_F(AccessBoxTest, ClearLogEmptiesRecentOnlyWhenTheLogWasCleared) {
    AccessLogStore log(*database, SystemClock::shared());
    log.record("mcp", "overview", std::nullopt, 1);
    box->recent = log.recent(10);
    ASSERT_EQ(box->recent->size(), 1u);

    finish(box->clearLog(nullptr));
    EXPECT_EQ(box->recent->size(), 1u) << "no database: nothing happens";

    finish(box->clearLog(database));
    EXPECT_TRUE(box->recent->empty());
    EXPECT_EQ(log.count(), 0);

    // A failed deletion keeps the list: nothing was cleared.
    const std::vector<AccessLogEntry> kept{AccessLogEntry{7, 1700000000, "mcp", "overview", std::nullopt, 3}};
    box->recent = kept;
    database->write([](Connection& connection) { connection.execute("DROP TABLE access_log"); });
    finish(box->clearLog(database));
    EXPECT_EQ(box->recent.get(), kept);
}

// The pane's refresh and the quick switch read through the one reload.
TEST_F(AccessBoxTest, ReloadRecentTakesTheNewestAndKeepsTheListWhenTheReadFails) {
    AccessLogStore log(*database, SystemClock::shared());
    for (int n = 0; n < 3; ++n) log.record("mcp", "stats", std::nullopt, n);

    finish(box->reloadRecent(nullptr));
    EXPECT_TRUE(box->recent->empty()) << "no database: nothing happens";

    finish(box->reloadRecent(database, 2));
    ASSERT_EQ(box->recent->size(), 2u);

    const std::vector<AccessLogEntry> kept = box->recent.get();
    // A table the read cannot take rows from.
    database->write([](Connection& connection) {
        connection.execute("ALTER TABLE access_log RENAME TO access_log_kept");
        connection.execute("CREATE TABLE access_log (id INTEGER PRIMARY KEY)");
    });
    finish(box->reloadRecent(database));
    EXPECT_EQ(box->recent.get(), kept) << "a failed read is no empty log";
}

TEST_F(AccessBoxTest, MaskedTokenFollowsTheRevealSwitch) {
    EXPECT_EQ(box->maskedToken(), std::nullopt);
    box->token = std::optional<std::string>("abcd0123456789wxyz");
    EXPECT_EQ(box->maskedToken(), std::optional<std::string>("abcd••••••••wxyz"));
    box->isRevealingToken = true;
    EXPECT_EQ(box->maskedToken(), std::optional<std::string>("abcd0123456789wxyz"));
}

TEST_F(AccessBoxTest, ObservedFieldsNotifyOnlyOnChange) {
    int notified = 0;
    QObject::connect(box.get(), &AccessBox::changed, [&notified] { ++notified; });
    box->isRevealingToken = false;
    box->lastError = std::nullopt;
    EXPECT_EQ(notified, 0);
    box->isRevealingToken = true;
    box->isRevealingToken = true;
    box->token = std::optional<std::string>("t");
    EXPECT_EQ(notified, 2);
    box->token.reset();
    box->token.reset();
    EXPECT_EQ(box->token, std::nullopt);
    EXPECT_EQ(notified, 3);
}

// A plain request to the loopback server; the whole answer.
std::string get(int port, const std::optional<std::string>& token) {
    int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval patience{10, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string request = "GET /v1/overview HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
        if (token) request += "Authorization: Bearer " + *token + "\r\n";
        request += "Connection: close\r\n\r\n";
        ::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL);
        char piece[4096];
        ssize_t count;
        while ((count = ::recv(descriptor, piece, sizeof piece, 0)) > 0) answer.append(piece, static_cast<size_t>(count));
    }
    ::close(descriptor);
    return answer;
}

TEST(AccessBoxLiveTest, TheRealServerAnswersWithTheTokenAndRefusesWithout) {
    testing::qtApplication();
    ServiceThreads threads(2, 1);
    auto tokens = std::make_shared<FakeTokens>();
    auto box = std::make_shared<AccessBox>(tokens, threads.blocking(), AccessBox::liveServer(threads.context()));
    auto database = Database::openInMemory();

    ASSERT_TRUE(testing::runToEnd(box->apply(accessOn(0), AccessBox::Store{database, std::make_shared<SystemClock>()})));
    ASSERT_TRUE(box->isHTTPRunning) << box->lastError->value_or("");
    ASSERT_TRUE(box->boundPort.get());
    const int port = **box->boundPort;
    EXPECT_GT(port, 0);

    std::string answered = get(port, box->token.get());
    EXPECT_EQ(answered.rfind("HTTP/1.1 200", 0), 0u) << answered;
    std::string refused = get(port, std::nullopt);
    EXPECT_EQ(refused.rfind("HTTP/1.1 401", 0), 0u) << refused;
    std::string wrong = get(port, std::string("not-the-token"));
    EXPECT_EQ(wrong.rfind("HTTP/1.1 401", 0), 0u) << wrong;

    ASSERT_TRUE(testing::runToEnd(box->stopServer()));
    EXPECT_FALSE(box->isHTTPRunning);
    EXPECT_EQ(get(port, box->token.get()), "") << "nothing listens any more";
}

}  // namespace
}  // namespace morrowlake
