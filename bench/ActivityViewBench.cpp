// The activity page's rows offscreen: a one-day presentation of 8 groups, the apps group
// expanded to 200 lanes, built and painted once at 1x; then a refresh over the same rows, which
// must rebuild none (counter "rebuilt"), and a refresh after a tick that moved the period's
// totals alone, which shows them in the summary's own views (counter "rebuilt" again). Goal:
// the build and paint under 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QScrollArea>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "App/Model/AppModel.hpp"
#include "App/UI/Activity/ActivityView.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/ViewParts.hpp"
#include "Core/Calendar/RangeNavigation.hpp"

namespace {

using namespace morrowlake;

constexpr int64_t origin = 1767225600;  // 2026-01-01 00:00 UTC
constexpr int64_t binLength = 3600;

ActivityTimeline::Lane lane(TrackerEntry::Kind kind, const std::string& key, int index) {
    ActivityTimeline::Lane made;
    made.id = key + "|lane" + std::to_string(index);
    made.label = key + " " + std::to_string(index);
    made.kind = kind;
    made.entries.push_back(TrackerEntry(kind, made.id, made.label));
    for (int bin = 0; bin < 24; ++bin) {
        ActivityTimeline::Cell cell;
        cell.bin = {origin + bin * binLength, origin + (bin + 1) * binLength};
        cell.hasHistory = true;
        cell.days = 1;
        cell.historyDays = 1;
        cell.totals.seconds = ((bin * 37 + index * 13) % 19) * 150;
        cell.totals.focus = cell.totals.seconds;
        if (cell.totals.seconds > 0) cell.intervals.push_back({cell.bin.start, cell.bin.start + cell.totals.seconds});
        made.totals.seconds += cell.totals.seconds;
        made.cells.push_back(cell);
    }
    return made;
}

// 200 apps and six lanes of seven other kinds.
std::shared_ptr<const ActivityTimeline> timeline() {
    auto made = std::make_shared<ActivityTimeline>();
    for (int bin = 0; bin < 24; ++bin)
        made->scale.bins.push_back({origin + bin * binLength, origin + (bin + 1) * binLength});
    made->scale.label = "1 hour";
    made->scale.usesSwimlanes = true;
    made->availableDays = 1;
    for (int index = 0; index < 200; ++index) made->lanes.push_back(lane(TrackerEntry::Kind::app, "app", index));
    const std::pair<TrackerEntry::Kind, const char*> others[] = {{TrackerEntry::Kind::website, "web"},
                                                                 {TrackerEntry::Kind::project, "project"},
                                                                 {TrackerEntry::Kind::agent, "agent"},
                                                                 {TrackerEntry::Kind::wifi, "wifi"},
                                                                 {TrackerEntry::Kind::presence, "presence"},
                                                                 {TrackerEntry::Kind::microphone, "microphone"},
                                                                 {TrackerEntry::Kind::vpn, "vpn"}};
    for (const auto& [kind, key] : others)
        for (int index = 0; index < 6; ++index) made->lanes.push_back(lane(kind, key, index));
    for (const ActivityTimeline::Lane& each : made->lanes) made->periodTotals.seconds += each.totals.seconds;
    return made;
}

struct Page {
    Page() {
        std::filesystem::create_directories(folder);
        model =
            std::make_unique<AppModel>(AppPaths(folder), SystemClock::shared(), false, std::make_shared<AccessBox>());
        const RangeNavigation day = *RangeNavigation::make("2026-01-01", "2026-01-01", Calendar::current());
        auto shared = timeline();
        model->activity.range = day;
        model->activity.timeline = shared;
        model->activity.presentation = std::make_shared<const ActivityTimelinePresentation>(shared, day, std::nullopt);
        for (const auto& group : model->activity.presentation.get()->groups())
            if (group.lanes.size() > 8) expandedKey = group.key;
    }
    ~Page() { std::filesystem::remove_all(folder); }

    std::unique_ptr<ActivityView> view() {
        auto made = std::make_unique<ActivityView>(activityViewParts(*model), model->activity, 174, 82);
        made->resize(1100, 900);
        made->page().expanded = std::set<std::string>{expandedKey};
        made->refreshRows();
        return made;
    }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("activity-view-bench-" + std::to_string(::getpid()));
    std::unique_ptr<AppModel> model;
    std::string expandedKey;
};

// Paints every row, not only the visible ones, on a canvas made once: its pages are no cost of
// the page's.
void paint(ActivityView& view, QImage& canvas) {
    QWidget* content = view.scrollArea()->widget();
    constexpr int width = 1080;
    content->resize(width, content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height());
    content->layout()->activate();
    if (canvas.size() != content->size()) canvas = QImage(content->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    content->render(&canvas);
    benchmark::DoNotOptimize(canvas.bits());
}

void BM_BuildAndPaintRows(benchmark::State& state) {
    Page page;
    QImage canvas;
    {
        std::unique_ptr<ActivityView> first = page.view();
        paint(*first, canvas);
    }
    QApplication::processEvents();
    std::size_t rows = 0;
    for (auto _ : state) {
        std::unique_ptr<ActivityView> view = page.view();
        paint(*view, canvas);
        rows = view->rowIDs().size();
        state.PauseTiming();
        view.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["groups"] = static_cast<double>(page.model->activity.presentation.get()->groups().size());
}
BENCHMARK(BM_BuildAndPaintRows)->Unit(benchmark::kMillisecond);

void BM_RefreshEqualRows(benchmark::State& state) {
    Page page;
    std::unique_ptr<ActivityView> view = page.view();
    QImage canvas;
    paint(*view, canvas);
    const std::uint64_t built = view->rowsBuilt();
    for (auto _ : state) view->refreshRows();
    state.counters["rebuilt"] = static_cast<double>(view->rowsBuilt() - built);
}
BENCHMARK(BM_RefreshEqualRows)->Unit(benchmark::kMicrosecond);

void BM_RefreshMovedTotals(benchmark::State& state) {
    Page page;
    std::unique_ptr<ActivityView> view = page.view();
    QImage canvas;
    paint(*view, canvas);
    const std::uint64_t built = view->rowsBuilt();
    const std::shared_ptr<const ActivityTimeline> base = page.model->activity.timeline.get();
    const RangeNavigation day = page.model->activity.range.get();
    int64_t tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto moved = std::make_shared<ActivityTimeline>(*base);
        moved->periodTotals.presence += 30 * ++tick;
        moved->periodTotals.focus += 30 * tick;
        page.model->activity.timeline = moved;
        page.model->activity.presentation = std::make_shared<const ActivityTimelinePresentation>(moved, day, std::nullopt);
        state.ResumeTiming();
        view->refreshRows();
    }
    state.counters["rebuilt"] = static_cast<double>(view->rowsBuilt() - built);
}
BENCHMARK(BM_RefreshMovedTotals)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    TextStyle::install();
    Appearance::set(Appearance::Choice::light);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
