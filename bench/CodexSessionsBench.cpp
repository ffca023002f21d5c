// An incremental pass of the Codex reader over a 200 MB tree of session files after one
// line was appended to one of them: the pass must read only the new bytes. Prints the bytes
// the process read per pass (from /proc/self/io) next to the time.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/time.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Collectors/Agents/Codex/CodexSessionsCollector.hpp"
#include "Core/Concurrency/ActorContext.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/ISO8601.hpp"

namespace {

using namespace morrowlake;
namespace fs = std::filesystem;

constexpr int fileCount = 200;
constexpr int64_t fileBytes = 1'000'000;  // 200 files of about 1 MB

// Bytes this process has read through read(2) and friends so far.
int64_t bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string name;
    int64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return 0;
}

// Session files never reach their source; a pass needs no watching to be measured.
class SilentSource final : public FileEventSource {
public:
    LatestStream<FileChange> start(const std::vector<std::string>&) override {
        auto [feed, stream] = LatestStream<FileChange>::make(8);
        feed_ = feed;
        return std::move(stream);
    }
    void stop() override { feed_.finish(); }

private:
    StreamFeed<FileChange> feed_;
};

std::string line(int64_t seconds, int index) {
    const std::string time = ISO8601::string(instantFromUnixSeconds(static_cast<double>(seconds)), true);
    if (index % 4 == 0)
        return "{\"type\":\"response_item\",\"timestamp\":\"" + time +
               "\",\"payload\":{\"type\":\"message\",\"role\":\"user\",\"content\":[{\"type\":\"input_text\","
               "\"text\":\"please refactor the parser and keep the tests green\"}]}}\n";
    return "{\"type\":\"event_msg\",\"timestamp\":\"" + time +
           "\",\"payload\":{\"type\":\"token_count\",\"info\":{\"total_token_usage\":{\"input_tokens\":12345,"
           "\"output_tokens\":678}}}}\n";
}

class Tree {
public:
    Tree() {
        std::string pattern = (fs::temp_directory_path() / "morrowlake-codex-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = fs::path(pattern) / "sessions";
        const int64_t start = 1'735'000'000;
        for (int f = 0; f < fileCount; ++f) {
            const fs::path file = root / "2025/01" / std::to_string(1 + f % 28) / ("rollout-" + std::to_string(f) + ".jsonl");
            fs::create_directories(file.parent_path());
            std::ofstream out(file, std::ios::binary);
            std::string meta = "{\"type\":\"session_meta\",\"timestamp\":\"" +
                               ISO8601::string(instantFromUnixSeconds(static_cast<double>(start)), true) +
                               "\",\"payload\":{\"id\":\"s" + std::to_string(f) + "\",\"cwd\":\"/srv/proj\","
                               "\"thread_source\":\"user\"}}\n";
            out << meta;
            int64_t written = static_cast<int64_t>(meta.size());
            for (int i = 0; written < fileBytes; ++i) {
                const std::string l = line(start + i, i);
                out << l;
                written += static_cast<int64_t>(l.size());
            }
            totalBytes += written;
            out.close();
            files.push_back(file);
        }
    }

    // Old enough for a first start to mark every file as read without importing it.
    void age() const {
        for (const fs::path& file : files) {
            struct timeval times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
            ::utimes(file.c_str(), times);
        }
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root.parent_path(), ignored);
    }

    fs::path root;
    std::vector<fs::path> files;
    int64_t totalBytes = 0;
};

Tree& tree() {
    static Tree shared;
    return shared;
}

// Runs handlers until the operation ends (the rescan timer keeps the context busy forever).
template <typename T>
void runToEnd(asio::io_context& io, asio::awaitable<T> operation) {
    bool done = false;
    asio::co_spawn(io, std::move(operation), [&done](std::exception_ptr, auto...) { done = true; });
    io.restart();
    while (!done) io.run_one();
}

void incrementalPass(benchmark::State& benchState, bool forced) {
    Tree& sessions = tree();
    sessions.age();
    asio::io_context io;
    ActorContext context{io.get_executor(), io.get_executor(), BootTimerFactory::shared()};
    auto database = Database::openInMemory();
    auto clock = SystemClock::shared();
    auto events = std::make_shared<EventStore>(database, clock, Calendar::inTimeZone("UTC"));
    auto state = std::make_shared<CollectorStateStore>(database);
    auto collector = std::make_shared<CodexSessionsCollector>(context, sessions.root, std::make_shared<SilentSource>(),
                                                              events, state, nullptr, nullptr, clock, true);
    // The first start seeds every file at its end; the rescan timer is stopped by `stop`.
    runToEnd(io, collector->start());

    // What reading /proc/self/io itself adds to its count.
    const int64_t probe = [] {
        const int64_t first = bytesRead();
        return bytesRead() - first;
    }();
    int64_t appended = 0;
    int64_t read = 0;
    int index = 0;
    for (auto _ : benchState) {
        benchState.PauseTiming();
        const fs::path& file = sessions.files[static_cast<size_t>(index++ % fileCount)];
        const std::string extra = line(1'736'000'000 + index, 0);
        {
            std::ofstream out(file, std::ios::binary | std::ios::app);
            out << extra;
        }
        appended += static_cast<int64_t>(extra.size());
        const int64_t before = bytesRead();
        benchState.ResumeTiming();

        if (forced) {
            // A recovery-style pass: every file examined, only the grown one opened.
            runToEnd(io, collector->setPaused(true));
            runToEnd(io, collector->setPaused(false));
        } else {
            runToEnd(io, collector->scan());
        }

        benchState.PauseTiming();
        read += bytesRead() - before - probe;
        benchState.ResumeTiming();
    }
    runToEnd(io, collector->stop());

    benchState.counters["tree_MB"] = static_cast<double>(sessions.totalBytes) / 1e6;
    benchState.counters["appended_bytes_per_pass"] = benchmark::Counter(static_cast<double>(appended),
                                                                        benchmark::Counter::kAvgIterations);
    benchState.counters["bytes_read_per_pass"] = benchmark::Counter(static_cast<double>(read),
                                                                    benchmark::Counter::kAvgIterations);
}

void BM_CodexScanAfterOneAppendedLine(benchmark::State& state) { incrementalPass(state, false); }
void BM_CodexForcedScansAfterOneAppendedLine(benchmark::State& state) { incrementalPass(state, true); }

BENCHMARK(BM_CodexScanAfterOneAppendedLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodexForcedScansAfterOneAppendedLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
