// `demo-db --weeks 52`: one whole run of the demonstration generator into a fresh throwaway
// folder (a year of day records and places, of which 14 days from raw rows and the rest from
// synthetic days), with the wall seconds of the run and the rows it left in every table.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>

#include "BenchFolder.hpp"
#include "CLI/CLIDatabase.hpp"
#include "CLI/Commands/DemoDatabase.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Encryption/ContainerKeyFile.hpp"

namespace {

using namespace morrowlake;
namespace fs = std::filesystem;

void BM_DemoDatabase52Weeks(benchmark::State& state) {
    const CLIDatabase database;
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder("morrowlake-demo-bench");
        const fs::path container = folder.path / "demo";
        DemoDatabase::Inputs inputs{SystemClock().now(), Calendar::current(), SystemClock::shared()};
        std::ostringstream out;
        state.ResumeTiming();

        const auto started = std::chrono::steady_clock::now();
        DemoDatabase::run(container.string(), 52, DemoDatabase::defaultSeed, inputs, database, out);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;

        state.PauseTiming();
        state.counters["seconds"] = elapsed.count();
        auto opened = Database::openReadOnly(container / "morrowlake.sqlite", ContainerKeyFile(container).load());
        for (const char* table : {"days", "events", "changes", "agent_work", "day_places"}) {
            const int64_t rows = opened->read([&](Connection& connection) {
                return connection.value<int64_t>(std::string("SELECT count(*) FROM ") + table).value_or(0);
            });
            state.counters[std::string("rows_") + table] = static_cast<double>(rows);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DemoDatabase52Weeks)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
