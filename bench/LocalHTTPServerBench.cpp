// The loopback server end to end on an encrypted database file: 10,000 GET /v1/openapi.json
// one after another and 32 at once (each answer written and its access-log row stored), 500
// one after another while 64 holders keep reopening idle connections, GET /v1/overview one a
// second for 30 s and 500 back to back while 200 holders send an unfinished head and reconnect
// the moment they are closed, and a request head that reaches the reader one byte per read.
// Prints requests per second, the answered share and the median and 99th-percentile latency.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Access/AccessLogStore.hpp"
#include "Access/HTTPConnection.hpp"
#include "Access/LocalHTTPServer.hpp"
#include "bench/BenchFolder.hpp"
#include "Core/Database/Database.hpp"
#include "tests/Support/ConnectionHolders.hpp"

namespace {

using namespace morrowlake;
using Stopwatch = std::chrono::steady_clock;

constexpr int requests = 10'000;
const std::string token = "bench-token-00000000000000000000000000000000000";

void wait(asio::io_context& io, asio::awaitable<void> operation) {
    std::promise<void> done;
    auto future = done.get_future();
    asio::co_spawn(io, std::move(operation), [&](std::exception_ptr) { done.set_value(); });
    future.get();
}

// A server on a port of the system's choice, on two io threads and a blocking pool of four.
struct Server {
    BenchFolder folder{"morrowlake-http-bench"};
    std::shared_ptr<Database> database = Database::open(folder.path / "morrowlake.sqlite", DatabaseKey::random());
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    asio::thread_pool blocking{4};
    std::vector<std::thread> threads;
    std::shared_ptr<LocalHTTPServer> server;
    int64_t port = 0;

    Server() {
        ExternalAccessSettings consent;
        consent.enabled = true;
        std::shared_ptr<const Clock> clock = SystemClock::shared();
        AccessQueries queries(database, consent, clock, Calendar::current(), RootAvailability::all());
        auto log = std::make_shared<AccessLogStore>(*database, clock);
        const ActorContext context = ActorContext::make(io.get_executor(), blocking.get_executor());
        server = std::make_shared<LocalHTTPServer>(context, HTTPRouter(queries, token, 0, log), nullptr, 0);
        for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
        wait(io, server->start());
        port = server->port().value_or(0);
    }
    ~Server() {
        wait(io, server->stop());
        work.reset();
        io.stop();
        for (std::thread& thread : threads) thread.join();
        blocking.join();
    }
};

std::string request(int64_t port, const std::string& target = "/v1/openapi.json") {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nAuthorization: Bearer " +
           token + "\r\n\r\n";
}

// One exchange on a connection of its own; false when it did not end in a 200 (a read that
// waits 2 s gives up).
bool exchange(int64_t port, const std::string& text) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    timeval patience{2, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::send(descriptor, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    std::string answer;
    char piece[16384];
    for (ssize_t count; ok && (count = ::recv(descriptor, piece, sizeof piece, 0)) > 0;) {
        answer.append(piece, static_cast<size_t>(count));
    }
    ::close(descriptor);
    return answer.rfind("HTTP/1.1 200 ", 0) == 0;
}

void report(benchmark::State& state, std::vector<double>& latencies, double seconds, int64_t failures) {
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
        return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(p * static_cast<double>(latencies.size() - 1))];
    };
    state.counters["requests/s"] = static_cast<double>(latencies.size()) / seconds;
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["failures"] = static_cast<double>(failures);
}

double microseconds(Stopwatch::duration elapsed) { return std::chrono::duration<double, std::micro>(elapsed).count(); }

}  // namespace

static void BM_OpenAPISerial(benchmark::State& state) {
    Server server;
    const std::string text = request(server.port);
    for (auto _ : state) {
        std::vector<double> latencies;
        latencies.reserve(requests);
        int64_t failures = 0;
        const auto start = Stopwatch::now();
        for (int i = 0; i < requests; ++i) {
            const auto sent = Stopwatch::now();
            if (!exchange(server.port, text)) ++failures;
            latencies.push_back(microseconds(Stopwatch::now() - sent));
        }
        report(state, latencies, std::chrono::duration<double>(Stopwatch::now() - start).count(), failures);
    }
}
BENCHMARK(BM_OpenAPISerial)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OpenAPIThirtyTwoAtOnce(benchmark::State& state) {
    Server server;
    const std::string text = request(server.port);
    constexpr int clients = 32;
    for (auto _ : state) {
        std::vector<std::vector<double>> perClient(clients);
        std::vector<int64_t> failures(clients, 0);
        const auto start = Stopwatch::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                for (int i = c; i < requests; i += clients) {
                    const auto sent = Stopwatch::now();
                    if (!exchange(server.port, text)) ++failures[c];
                    perClient[c].push_back(microseconds(Stopwatch::now() - sent));
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        const double seconds = std::chrono::duration<double>(Stopwatch::now() - start).count();
        std::vector<double> latencies;
        for (const auto& list : perClient) latencies.insert(latencies.end(), list.begin(), list.end());
        int64_t failed = 0;
        for (int64_t count : failures) failed += count;
        report(state, latencies, seconds, failed);
    }
}
BENCHMARK(BM_OpenAPIThirtyTwoAtOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A normal client while 64 holders reopen every connection the server closes: each of its
// requests must take a slot from a holder.
static void BM_OpenAPIUnderAFlood(benchmark::State& state) {
    Server server;
    const std::string text = request(server.port);
    constexpr int flooded = 500;
    for (auto _ : state) {
        morrowlake::testing::ConnectionHolders holders(server.port, 64);
        while (holders.reopened() < 64) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<double> latencies;
        int64_t failures = 0;
        const auto start = Stopwatch::now();
        for (int i = 0; i < flooded; ++i) {
            const auto sent = Stopwatch::now();
            if (!exchange(server.port, text)) ++failures;
            latencies.push_back(microseconds(Stopwatch::now() - sent));
        }
        report(state, latencies, std::chrono::duration<double>(Stopwatch::now() - start).count(), failures);
        state.counters["holders_reopened"] = static_cast<double>(holders.reopened());
    }
}
BENCHMARK(BM_OpenAPIUnderAFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Normal clients while 200 holders send the start of a head, never its end, and reconnect the
// moment the server closes them. Latencies are of the answered requests.
static void underAReconnectingFlood(benchmark::State& state, int count, Stopwatch::duration spacing) {
    Server server;
    const std::string text = request(server.port, "/v1/overview");
    constexpr int holding = 200;
    for (auto _ : state) {
        morrowlake::testing::ConnectionHolders holders(server.port, holding, "GET /v1/overview HTTP/1.1\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // every holder connected
        const int64_t reopenedBefore = holders.reopened();
        std::vector<double> latencies;
        int64_t failures = 0;
        const auto start = Stopwatch::now();
        for (int i = 0; i < count; ++i) {
            const auto sent = Stopwatch::now();
            if (exchange(server.port, text)) {
                latencies.push_back(microseconds(Stopwatch::now() - sent));
            } else {
                ++failures;
            }
            std::this_thread::sleep_until(sent + spacing);
        }
        const double seconds = std::chrono::duration<double>(Stopwatch::now() - start).count();
        report(state, latencies, seconds, failures);
        state.counters["answered_pct"] = 100.0 * static_cast<double>(count - failures) / count;
        state.counters["holder_reconnects/s"] = static_cast<double>(holders.reopened() - reopenedBefore) / seconds;
    }
}

static void BM_OverviewOneASecondUnderAReconnectingFlood(benchmark::State& state) {
    underAReconnectingFlood(state, 30, std::chrono::seconds(1));
}
BENCHMARK(BM_OverviewOneASecondUnderAReconnectingFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OverviewBackToBackUnderAReconnectingFlood(benchmark::State& state) {
    underAReconnectingFlood(state, 500, Stopwatch::duration::zero());
}
BENCHMARK(BM_OverviewBackToBackUnderAReconnectingFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reader alone, since the network may merge bytes: an 8 KiB head, one byte per read.
static void BM_HeadOneBytePerRead(benchmark::State& state) {
    const std::string prefix = "GET /v1/openapi.json HTTP/1.1\r\nHost: localhost\r\nX-Pad: ";
    const std::string head = prefix + std::string(8000 - prefix.size(), 'p') + "\r\n\r\n";
    std::vector<double> latencies;
    for (auto _ : state) {
        const auto start = Stopwatch::now();
        HTTPConnection::Reader reader;
        HTTPConnection::Reader::Outcome outcome;
        for (char c : head) {
            const uint8_t byte = static_cast<uint8_t>(c);
            outcome = reader.receive(std::span<const uint8_t>(&byte, 1));
        }
        benchmark::DoNotOptimize(outcome);
        latencies.push_back(microseconds(Stopwatch::now() - start));
    }
    double total = 0;
    for (double latency : latencies) total += latency;
    report(state, latencies, total / 1e6, 0);
}
BENCHMARK(BM_HeadOneBytePerRead)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
