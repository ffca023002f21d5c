// One `mcp` session as the tool serves it: the access context over a 13-week demonstration
// folder, the handler and the line server with eight requests in flight, fed 200 tools/call
// at once: of morrowlake_places; of morrowlake_overview over unchanged data (the kept answer);
// and of morrowlake_overview with a write of the application's before each (read afresh).
// Reports the p50 and p95 seconds of one call, from the handler taking its line to its reply.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include "Access/MCPHandler.hpp"
#include "BenchFolder.hpp"
#include "CLI/CLIDatabase.hpp"
#include "CLI/Commands/AccessCommands.hpp"
#include "CLI/Commands/DemoDatabase.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Core/Settings/AccessConsentStore.hpp"

namespace {

using namespace morrowlake;
namespace fs = std::filesystem;

// Times each message through the real handler; `before` runs first, untimed.
class TimedResponder final : public MCPResponding {
public:
    TimedResponder(std::shared_ptr<MCPHandler> handler, std::function<void()> before)
        : handler_(std::move(handler)), before_(std::move(before)) {}

    asio::awaitable<std::optional<std::string>> respond(std::string message) override {
        if (before_) before_();
        const auto started = std::chrono::steady_clock::now();
        std::optional<std::string> reply = co_await handler_->respond(std::move(message));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        std::lock_guard<std::mutex> guard(mutex_);
        seconds.push_back(took.count());
        co_return reply;
    }

    std::vector<double> seconds;

private:
    std::shared_ptr<MCPHandler> handler_;
    std::function<void()> before_;
    std::mutex mutex_;
};

double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1))];
}

// A demonstration folder with access on, opened as `mcp` opens it; the application's own
// read-write opening beside it.
struct Session {
    BenchFolder folder{"morrowlake-mcp-bench"};
    CLIDatabase database;
    std::shared_ptr<Database> application;
    std::optional<AccessCommands::Context> context;
    std::string error;

    Session() {
        const fs::path container = folder.path / "demo";
        std::ostringstream out;
        DemoDatabase::Inputs inputs{SystemClock().now(), Calendar::current(), SystemClock::shared()};
        DemoDatabase::run(container.string(), 13, DemoDatabase::defaultSeed, inputs, database, out);
        application = Database::open(container / "morrowlake.sqlite", ContainerKeyFile(container).load());
        ExternalAccessSettings consent;
        consent.enabled = true;
        AccessConsentStore(application->writer()).save(consent, SystemClock::shared()->now());
        AccessOptions options;
        options.databasePath = (container / "morrowlake.sqlite").string();
        Environment environment{{"MORROWLAKE_HOME", container.string()}, {"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}};
        std::ostringstream err;
        context = AccessCommands::Context::open(options, database, environment, err);
        error = err.str();
    }

    // A commit of the application's: the same consent again, stamped now.
    void write() const {
        ExternalAccessSettings consent;
        consent.enabled = true;
        AccessConsentStore(application->writer()).save(consent, SystemClock::shared()->now());
    }
};

std::vector<std::string> calls(const std::function<std::string(int)>& nameAndArguments) {
    std::vector<std::string> lines;
    for (int id = 1; id <= 200; ++id) {
        lines.push_back(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                        R"(,"method":"tools/call","params":)" + nameAndArguments(id) + "}");
    }
    return lines;
}

void runSession(benchmark::State& state, const std::vector<std::string>& lines, std::function<void(Session&)> before) {
    Session session;
    if (!session.context) {
        state.SkipWithError(session.error.c_str());
        return;
    }
    std::vector<double> all;
    for (auto _ : state) {
        asio::io_context io;
        asio::thread_pool blocking(static_cast<size_t>(AccessCommands::maxConcurrentRequests));
        auto handler = std::make_shared<MCPHandler>(ActorContext::make(io.get_executor(), blocking.get_executor()),
                                                    *session.context->queries, session.context->log, "mcp", "bench");
        std::function<void()> each;
        if (before) each = [&] { before(session); };
        auto timed = std::make_shared<TimedResponder>(handler, each);
        size_t replies = 0;
        const MCPServer server = AccessCommands::lineServer(timed, [&](const std::string&) { ++replies; });
        asio::co_spawn(io, server.run(MCPLineStream::of(lines)), [](std::exception_ptr) {});
        io.run();
        blocking.join();
        if (replies != lines.size()) state.SkipWithError("a call went unanswered");
        all.insert(all.end(), timed->seconds.begin(), timed->seconds.end());
    }
    state.counters["p50_seconds"] = quantile(all, 0.50);
    state.counters["p95_seconds"] = quantile(all, 0.95);
    state.counters["calls"] = static_cast<double>(all.size());
}

void BM_MCPSession200PlacesCalls(benchmark::State& state) {
    const char* ranges[] = {"day", "week", "4weeks", "quarter"};
    runSession(state, calls([&](int id) {
                   return std::string(R"({"name":"morrowlake_places","arguments":{"range":")") + ranges[id % 4] +
                          R"("}})";
               }),
               nullptr);
}

const std::vector<std::string>& overviewCalls() {
    static const std::vector<std::string> lines =
        calls([](int) { return std::string(R"({"name":"morrowlake_overview","arguments":{}})"); });
    return lines;
}

void BM_MCPSession200OverviewCallsUnchanged(benchmark::State& state) { runSession(state, overviewCalls(), nullptr); }

void BM_MCPSession200OverviewCallsAfterAWriteEach(benchmark::State& state) {
    runSession(state, overviewCalls(), [](Session& session) { session.write(); });
}

BENCHMARK(BM_MCPSession200PlacesCalls)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MCPSession200OverviewCallsUnchanged)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MCPSession200OverviewCallsAfterAWriteEach)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
