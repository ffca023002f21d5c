#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Access/AccessEvent.hpp"
#include "Access/JSONValue.hpp"

using namespace morrowlake;

namespace {

// A tools/call reply of about 64 KiB: an events page with titles, paths and non-ASCII text,
// the shape the MCP server reads and writes most.
std::string rpcMessage() {
    JSONValue::Array events;
    std::string text;
    for (int64_t i = 0; text.size() < 64 * 1024; ++i) {
        events.push_back(JSONValue::object({
            {"id", i},
            {"ts", 1700000000 + i * 37},
            {"kind", "window"},
            {"source", "org.mozilla.firefox"},
            {"title", "Ticket #" + std::to_string(i) + " \xE2\x80\x94 R\xC3\xA9sum\xC3\xA9 / notes \"draft\""},
            {"url", "https://example.com/path/" + std::to_string(i) + "?q=a%20b"},
            {"share", 0.125 * static_cast<double>(i % 7)},
            {"noisy", i % 3 == 0},
        }));
        const JSONValue message = JSONValue::object({
            {"jsonrpc", "2.0"},
            {"id", 42},
            {"result", JSONValue::object({{"isError", false},
                                          {"structuredContent", JSONValue::object({{"events", JSONValue(events)}})}})},
        });
        text = message.jsonString();
    }
    return text;
}

AccessEventsResponse thousandEvents() {
    std::vector<AccessEvent> events;
    for (int64_t i = 0; i < 1000; ++i) {
        AccessEvent event(i + 1, 1700000000 + i * 30, 1700000000 + i * 30 + 25, 3, "window", "com.example.editor",
                          "key-" + std::to_string(i));
        event.app = "Editor";
        event.title = "Project " + std::to_string(i % 17) + " \xE2\x80\x94 main.cpp";
        event.document = "file:///home/user/src/project/main.cpp";
        events.push_back(std::move(event));
    }
    return AccessEventsResponse(2, "2024-01-01", "2024-01-14", std::move(events), true, "1700029970.1000", {}, {});
}

}  // namespace

static void BM_ParseRPCMessage(benchmark::State& state) {
    const std::string text = rpcMessage();
    for (auto _ : state) benchmark::DoNotOptimize(JSONValue::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseRPCMessage);

// The same bytes into nlohmann's own tree, for scale.
static void BM_ParseRPCMessageNlohmann(benchmark::State& state) {
    const std::string text = rpcMessage();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseRPCMessageNlohmann);

static void BM_WriteRPCMessage(benchmark::State& state) {
    const JSONValue message = JSONValue::parse(rpcMessage());
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = message.jsonString();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteRPCMessage);

static void BM_FromThousandEventRecord(benchmark::State& state) {
    const AccessEventsResponse page = thousandEvents();
    const size_t bytes = AccessJSON::data(page).size();
    for (auto _ : state) benchmark::DoNotOptimize(JSONValue::from(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_FromThousandEventRecord)->Unit(benchmark::kMillisecond);

static void BM_PrettyThousandEventRecord(benchmark::State& state) {
    const JSONValue tree = JSONValue::from(thousandEvents());
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = tree.encoded(true);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PrettyThousandEventRecord)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
