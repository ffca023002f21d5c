// The headless application left alone for a minute: how much processor time its timers,
// polls and refreshes cost. Goal: at most 0.3 s per minute (0.5 % of a core).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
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

namespace morrowlake {
namespace {

constexpr int idleSeconds = 60;

pid_t startApplication(const std::filesystem::path& folder) {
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
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    const std::string program = MORROWLAKE_APP_PATH;
    const std::string log = (folder / "app.log").string();
    pid_t pid = ::fork();
    if (pid == 0) {
        int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(output, 1);
        ::dup2(output, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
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
    pid_t pid = startApplication(folder.path);
    // A child that has exited still has its frozen times in /proc until it is reaped.
    bool reaped = false;
    auto running = [&] {
        if (!reaped && ::waitpid(pid, nullptr, WNOHANG) == pid) reaped = true;
        return !reaped;
    };
    auto stop = [&] {
        if (reaped) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    };
    for (int turn = 0; turn < 300 && running() && !registered(folder.path / "app.log"); ++turn)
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
        double before = cpuSeconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        perMinute = (cpuSeconds(pid) - before) * 60.0 / idleSeconds;
    }
    if (!running()) {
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
