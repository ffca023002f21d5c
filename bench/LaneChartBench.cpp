// Painting lane charts offscreen at 2×: one 48-cell swimlane lane with 300 intervals, and a page
// of 60 heat-map lanes of 48 cells. Goals: one lane under 1 ms, the 60 lanes under 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <vector>

#include "App/UI/Activity/TimelineLaneChart.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"

namespace {

using namespace morrowlake;

constexpr int64_t origin = 1767225600;  // 2026-01-01 00:00 UTC
constexpr int64_t binLength = 1800;
constexpr qreal width = 720;

TimelineLaneChart::Inputs lane(bool swimlane, int intervals, int seed) {
    TimelineLaneChart::Inputs inputs;
    inputs.lane.id = "app|bench";
    inputs.lane.label = "Bench";
    inputs.swimlane = swimlane;
    inputs.peak = binLength;
    for (int index = 0; index < 48; ++index) {
        ActivityTimeline::Cell cell;
        cell.bin = {origin + index * binLength, origin + (index + 1) * binLength};
        cell.hasHistory = (index + seed) % 11 != 0;
        cell.totals.seconds = ((index * 37 + seed * 13) % 19) * 100;
        inputs.lane.cells.push_back(cell);
    }
    // Intervals spread over the cells, each a minute or so.
    for (int index = 0; index < intervals; ++index) {
        ActivityTimeline::Cell& cell = inputs.lane.cells[static_cast<std::size_t>(index % 48)];
        const int64_t start = cell.bin.start + (index / 48) * 240;
        cell.intervals.push_back({start, start + 60 + index % 90});
    }
    inputs.selectedBin = origin + 5 * binLength;
    return inputs;
}

QImage canvas(int lanes) {
    QImage image(QSize(static_cast<int>(width), 28 * lanes) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

void BM_SwimlaneLane(benchmark::State& state) {
    const TimelineLaneChart::Inputs inputs = lane(true, 300, 1);
    const Theme theme = Theme::defaultTheme();
    QImage image = canvas(1);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        TimelineLaneChart::paint(painter, inputs, theme, width);
    }
}
BENCHMARK(BM_SwimlaneLane)->Unit(benchmark::kMillisecond);

void BM_SixtyHeatMapLanes(benchmark::State& state) {
    std::vector<TimelineLaneChart::Inputs> lanes;
    for (int index = 0; index < 60; ++index) lanes.push_back(lane(false, 0, index));
    const Theme theme = Theme::defaultTheme();
    QImage image = canvas(60);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (const TimelineLaneChart::Inputs& inputs : lanes) {
            TimelineLaneChart::paint(painter, inputs, theme, width);
            painter.translate(0, 28);
        }
    }
}
BENCHMARK(BM_SixtyHeatMapLanes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    Appearance::set(Appearance::Choice::light);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
