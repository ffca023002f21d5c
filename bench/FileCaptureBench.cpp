// File capture over a real tree of 20,000 files in 2,000 folders: the time to arm the inotify
// watches, the events per second the watcher delivers while a script touches 50,000 files,
// and the events per second the file collector's ingest takes in.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Collectors/Files/FileActivityCollector.hpp"
#include "Core/Database/Database.hpp"
#include "Platform/Linux/Inotify/InotifyWatcher.hpp"

namespace {

using namespace morrowlake;
namespace fs = std::filesystem;
using platform::inotify::InotifyChange;
using platform::inotify::InotifyWatcher;

constexpr int folderCount = 2'000;
constexpr int filesPerFolder = 10;  // 20,000 files
constexpr int touchCount = 50'000;

// The tree, made once: 40 top folders of 50 folders each, 10 files in every folder.
struct Tree {
    std::string root;
    std::vector<std::string> folders;
    std::vector<std::string> files;

    Tree() {
        char pattern[] = "/tmp/morrowlake-bench-XXXXXX";
        root = fs::canonical(::mkdtemp(pattern)).string() + "/tree";
        for (int index = 0; index < folderCount; ++index) {
            std::string folder = root + "/p" + std::to_string(index / 50) + "/m" + std::to_string(index % 50);
            fs::create_directories(folder);
            folders.push_back(folder);
            for (int file = 0; file < filesPerFolder; ++file) {
                std::string path = folder + "/f" + std::to_string(file) + ".txt";
                std::ofstream(path).put('x');
                files.push_back(path);
            }
        }
    }
    ~Tree() { fs::remove_all(fs::path(root).parent_path()); }
};

Tree& tree() {
    static Tree shared;
    return shared;
}

void touch(const std::string& path) { ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0); }

void BM_ArmWatches(benchmark::State& state) {
    Tree& t = tree();
    std::size_t watches = 0;
    for (auto _ : state) {
        InotifyWatcher watcher(InotifyWatcher::Options{{t.root}, {}, 2.0}, [](std::vector<InotifyChange>) {});
        watcher.open();
        watches = watcher.watchCount();
        state.PauseTiming();
        watcher.stop();
        state.ResumeTiming();
    }
    state.counters["watches"] = static_cast<double>(watches);
}
BENCHMARK(BM_ArmWatches)->Unit(benchmark::kMillisecond);

// Counts delivered changes until a marker file shows that every touch was read.
void BM_WatcherDeliversTouches(benchmark::State& state) {
    Tree& t = tree();
    std::mutex mutex;
    std::condition_variable arrived;
    std::size_t delivered = 0;
    bool sawMarker = false;
    int round = 0;
    std::string marker;
    InotifyWatcher watcher(InotifyWatcher::Options{{t.root}, {}, 0.05}, [&](std::vector<InotifyChange> batch) {
        std::lock_guard lock(mutex);
        delivered += batch.size();
        for (const auto& change : batch)
            if (change.path == marker) sawMarker = true;
        arrived.notify_all();
    });
    watcher.open();
    watcher.run();
    std::size_t total = 0;
    for (auto _ : state) {
        {
            std::lock_guard lock(mutex);
            delivered = 0;
            sawMarker = false;
            marker = t.root + "/marker-" + std::to_string(++round);
        }
        for (int index = 0; index < touchCount; ++index) touch(t.files[index % t.files.size()]);
        std::ofstream(marker).put('x');
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::seconds(60), [&] { return sawMarker; });
        total += delivered;
    }
    watcher.stop();
    state.counters["touches/s"] =
        benchmark::Counter(static_cast<double>(touchCount) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["changes/round"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WatcherDeliversTouches)->Unit(benchmark::kMillisecond)->UseRealTime();

class IdleSource final : public FileEventSource {
public:
    LatestStream<FileChange> start(const std::vector<std::string>&) override {
        auto [feed, stream] = LatestStream<FileChange>::make(8192);
        feed_ = feed;
        return std::move(stream);
    }
    void stop() override { feed_.finish(); }

private:
    StreamFeed<FileChange> feed_;
};

asio::awaitable<void> ingestAll(std::shared_ptr<FileActivityCollector> collector, const std::vector<FileChange>* changes) {
    for (const FileChange& change : *changes) co_await collector->ingest(change);
}

// 50,000 touch events through ingest: root mapping, filter, marker lookup, rate guard and the
// aggregator, on the collector's strand.
void BM_IngestTouches(benchmark::State& state) {
    Tree& t = tree();
    const Instant at = instantFromUnixSeconds(1'711'004'400);
    std::vector<FileChange> changes;
    for (int index = 0; index < touchCount; ++index)
        changes.emplace_back(t.files[index % t.files.size()], at + std::chrono::milliseconds(index * 10), false,
                             FileChangeFlags{FileChangeFlags::modified});
    Settings settings;
    settings.roots = {t.root};
    for (auto _ : state) {
        state.PauseTiming();
        asio::io_context io;
        auto database = Database::openInMemory();
        auto collector = std::make_shared<FileActivityCollector>(
            ActorContext::make(io.get_executor(), io.get_executor()), std::make_shared<IdleSource>(),
            std::make_shared<ChangeStore>(database, Calendar::inTimeZone("UTC")), nullptr, settings, nullptr, nullptr,
            std::make_shared<FixedClock>(at), Calendar::inTimeZone("UTC"), 60, CapturePolicy::unchecked());
        state.ResumeTiming();
        asio::co_spawn(io, ingestAll(collector, &changes), asio::detached);
        io.run();
    }
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(touchCount) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IngestTouches)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
