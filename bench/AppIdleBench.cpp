// The headless application left alone for a minute: how much processor time its timers,
// polls and refreshes cost. Goal: at most 0.3 s per minute (0.5 % of a core).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchFolder.hpp"
#include "tests/Support/ApplicationProcess.hpp"

namespace morrowlake {
namespace {

constexpr int idleSeconds = 60;

// A finished setup watching one folder, every folder inside the bench's own.
std::map<std::string, std::string> prepare(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::create_directories(folder / "run");
    std::filesystem::create_directories(folder / "watched");
    std::filesystem::permissions(folder / "data", std::filesystem::perms::owner_all);
    std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
    std::ofstream(folder / "data" / "settings.json")
        << "{\"roots\":[\"" << (folder / "watched").string() << "\"],\"onboardingCompleted\":true}";
    std::map<std::string, std::string> environment = {
        {"PATH", "/usr/bin:/bin"},
        {"HOME", folder.string()},
        {"XDG_RUNTIME_DIR", (folder / "run").string()},
        {"MORROWLAKE_HOME", (folder / "data").string()},
        {"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"},
        {"MORROWLAKE_LOG_LEVEL", "notice"},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
    return environment;
}

// User plus system time of the process so far, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

bool registered(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return text.find("Collectors registered.") != std::string::npos;
}

void BM_ApplicationIdle(benchmark::State& state) {
    BenchFolder folder("morrowlake-idle");
    testing::ApplicationProcess app(MORROWLAKE_APP_PATH, prepare(folder.path), folder.path / "app.log");
    auto stop = [&] {
        app.terminate();
        app.wait();
    };
    for (int turn = 0; turn < 300 && app.running() && !registered(folder.path / "app.log"); ++turn)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!registered(folder.path / "app.log")) {
        stop();
        state.SkipWithError("the application did not register its collectors; see its log");
        return;
    }
    // Past start-up's own work before the idle minute begins.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    double perMinute = 0;
    for (auto _ : state) {
        double before = cpuSeconds(app.pid());
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        perMinute = (cpuSeconds(app.pid()) - before) * 60.0 / idleSeconds;
    }
    if (!app.running()) {
        state.SkipWithError("the application exited during the idle minute");
        return;
    }
    stop();
    state.counters["cpu_s_per_min"] = perMinute;
    std::printf("application idle: %.3f CPU s per minute (goal <= 0.3)\n", perMinute);
}
BENCHMARK(BM_ApplicationIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace morrowlake

BENCHMARK_MAIN();
