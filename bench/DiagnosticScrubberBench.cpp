#include <benchmark/benchmark.h>

#include "Core/Diagnostics/DiagnosticScrubber.hpp"

using namespace morrowlake;

namespace {

// Fifty known values of the kinds a report gathers: folders, names, hosts.
DiagnosticScrubber fiftyLiterals() {
    std::vector<std::string> literals;
    for (int i = 0; i < 25; ++i) literals.push_back("/home/jane/projects/app-" + std::to_string(i));
    for (int i = 0; i < 25; ++i) literals.push_back("Tracker number " + std::to_string(i));
    return DiagnosticScrubber(literals, "/home/jane", {"jane", "Jane Doe"});
}

std::string line300() {
    std::string line = "Opened /home/jane/projects/app-3/src/main.cpp for jane at https://example.com/x?y=1 from 10.0.0.2 ";
    while (line.size() < 300) line += "word ";
    line.resize(300);
    return line;
}

}  // namespace

static void BM_ScrubALine(benchmark::State& state) {
    DiagnosticScrubber scrubber = fiftyLiterals();
    std::string line = line300();
    for (auto _ : state) benchmark::DoNotOptimize(scrubber.scrub(line));
    state.SetLabel("300 characters, 50 literals");
}
BENCHMARK(BM_ScrubALine)->Unit(benchmark::kMicrosecond);

static void BM_ScrubKnownAReport(benchmark::State& state) {
    DiagnosticScrubber scrubber = fiftyLiterals();
    std::string report;
    while (report.size() < 20'000) report += "  Label              " + line300().substr(0, 60) + "\n";
    for (auto _ : state) benchmark::DoNotOptimize(scrubber.scrubKnown(report));
    state.SetLabel("20 KB report, 50 literals");
}
BENCHMARK(BM_ScrubKnownAReport)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
