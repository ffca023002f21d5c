// What the wlroots window source costs: per focus change on a headless sway (the whole road, from
// sway's command to our notification, and our own process's CPU time and wake-ups for it), and at
// idle, where the compositor says nothing and we must not wake at all.
#include "Platform/Linux/Wayland/WlrForeignToplevels.hpp"

#include "tests/Support/SwayServer.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using morrowlake::platform::wayland::WlrForeignToplevels;
using morrowlake::testing::SwayServer;

// Context switches of every thread of ours but the calling one: the source's wake-ups.
long otherThreadsSwitches() {
    long total = 0;
    std::string self = std::to_string(::gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

double processCPUSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// sway with two foot terminals, and the source connected to it.
struct Desktop {
    SwayServer sway;
    WlrForeignToplevels toplevels{sway.display()};
    std::mutex mutex;
    std::condition_variable changed;
    std::string front;

    bool start() {
        toplevels.setChangeHandler([this] {
            auto now = toplevels.activated();
            std::lock_guard lock(mutex);
            front = now ? now->appID : std::string();
            changed.notify_all();
        });
        if (!toplevels.connect()) return false;
        sway.launchFoot("alpha", "Alpha", "exec sleep 600");
        if (!waitFor("alpha")) return false;
        sway.launchFoot("beta", "Beta", "exec sleep 600");
        return waitFor("beta");
    }

    bool waitFor(const std::string& appID) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return front == appID; });
    }
};

// Sway with the source following it, else the benchmark skips with the reason.
bool started(benchmark::State& state, Desktop& desktop) {
    if (auto reason = SwayServer::unavailable()) {
        state.SkipWithError(reason->c_str());
        return false;
    }
    if (!desktop.start()) {
        state.SkipWithError("the source did not follow sway");
        return false;
    }
    return true;
}

void BM_WlrFocusChange(benchmark::State& state) {
    Desktop desktop;
    if (!started(state, desktop)) return;
    bool toAlpha = true;
    long switches = otherThreadsSwitches();
    double cpu = processCPUSeconds();
    for (auto _ : state) {
        const char* target = toAlpha ? "alpha" : "beta";
        desktop.sway.command(std::string("[app_id=") + target + "] focus");
        if (!desktop.waitFor(target)) {
            state.SkipWithError("a focus change was not reported");
            break;
        }
        toAlpha = !toAlpha;
    }
    auto changes = static_cast<double>(state.iterations());
    state.counters["wakeups_per_change"] = static_cast<double>(otherThreadsSwitches() - switches) / changes;
    // Ours alone: the command's socket write, the wait, the source's read and dispatch.
    state.counters["process_cpu_us_per_change"] = (processCPUSeconds() - cpu) * 1e6 / changes;
}
BENCHMARK(BM_WlrFocusChange)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WlrIdle(benchmark::State& state) {
    Desktop desktop;
    if (!started(state, desktop)) return;
    // The new windows' last descriptions (outputs entered, the final state) come just after
    // they are shown; idling starts after them.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double seconds = 0;
    long switches = otherThreadsSwitches();
    double cpu = processCPUSeconds();
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::seconds(1));  // one idle second with two windows open
        seconds += 1;
    }
    state.counters["wakeups_per_second"] = static_cast<double>(otherThreadsSwitches() - switches) / seconds;
    state.counters["process_cpu_us_per_second"] = (processCPUSeconds() - cpu) * 1e6 / seconds;
}
BENCHMARK(BM_WlrIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
