// Typing ten characters into the tracker editor's search over a 20,000-lane catalogue: each
// result replaces the list's rows and the visible rows are painted. Goal: under 16 ms on the
// main thread per update. BM_ListUpdate measures that main-thread part alone, over results
// searched beforehand; BM_TypingTenCharacters the whole path, the pool's search included.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>

#include <cstdlib>
#include <string>
#include <vector>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/UI/Activity/TrackerEditor.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace {

using namespace morrowlake;
using Kind = TrackerEntry::Kind;

constexpr const char* typed = "acme sales";

std::vector<TrackerEntry> catalogue() {
    static const std::vector<std::string> words{"acme", "sales", "invoice", "editor", "client", "north", "review",
                                                "design", "planning", "support", "ledger", "research"};
    static const std::vector<Kind> kinds{Kind::app, Kind::website, Kind::folder, Kind::project, Kind::agent, Kind::wifi};
    std::vector<TrackerEntry> entries;
    entries.reserve(20000);
    for (int index = 0; index < 20000; ++index) {
        const std::string label = words[index % words.size()] + " " + words[(index / 7) % words.size()] + " " +
                                  std::to_string(index);
        const Kind kind = kinds[static_cast<std::size_t>(index) % kinds.size()];
        const std::string value = (kind == Kind::folder || kind == Kind::project) ? "/home/ada/work/" + label : label;
        entries.emplace_back(kind, value, label);
    }
    return entries;
}

void turnUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_ListUpdate(benchmark::State& state) {
    const std::vector<TrackerEntry> entries = catalogue();
    // The results of each prefix, searched before timing.
    std::vector<std::vector<TrackerEntry>> results;
    std::shared_ptr<const TrackerSearchIndex> index;
    for (std::size_t length = 1; length <= std::string(typed).size(); ++length) {
        TrackerDiscoveryModel::SearchResult found =
            TrackerDiscoveryModel::runSearch({index, entries, std::string(typed).substr(0, length)}, [] { return false; });
        index = found.index;
        results.push_back(std::move(found.matches));
    }
    QListView view;
    auto* model = new TrackerLaneListModel(false, &view);
    view.setModel(model);
    view.setItemDelegate(new TrackerLaneDelegate(false, &view));
    view.resize(400, 340);
    view.show();
    model->setEntries(entries, {});
    QImage canvas(QSize(400, 340) * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    for (auto _ : state) {
        for (const std::vector<TrackerEntry>& result : results) {
            model->setEntries(result, {});
            view.doItemsLayout();
            view.render(&canvas);
        }
        // Back to the whole catalogue, as clearing the field does.
        model->setEntries(entries, {});
        view.doItemsLayout();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(results.size() + 1));
}
BENCHMARK(BM_ListUpdate)->Unit(benchmark::kMillisecond);

void BM_TypingTenCharacters(benchmark::State& state) {
    ServiceThreads threads{2, 1};
    ActivityModel::Services services;
    services.loads = [&threads] { return threads.blocking(); };
    services.renders = [&threads] { return threads.executor(); };
    ActivityModel pane(std::move(services));
    pane.discovery.includeVisible(catalogue());
    pane.begin();
    TrackerEditor editor(pane, [] { return true; });
    editor.show();
    turnUntil([&] { return !pane.discovery.isSearching(); });
    for (auto _ : state) {
        for (std::size_t length = 1; length <= std::string(typed).size(); ++length) {
            pane.setSearch(std::string(typed).substr(0, length));
            turnUntil([&] { return !pane.discovery.isSearching(); });
            QCoreApplication::processEvents();
        }
        pane.setSearch("");
        turnUntil([&] { return !pane.discovery.isSearching(); });
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::string(typed).size() + 1));
    pane.cancelEditing();
}
BENCHMARK(BM_TypingTenCharacters)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    TextStyle::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
