#include "App/UI/Activity/DayRhythmView.hpp"

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <cstdlib>

#include "App/UI/Glance/GlanceRow.hpp"
#include "App/UI/Glance/GlanceSection.hpp"
#include "App/UI/Glance/HourBand.hpp"
#include "App/UI/Kit/FirstFitLayout.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class DayRhythmViewTest : public testing::WidgetTest {
protected:
    DayRhythmView& show(DayStats stats, int width) {
        page = std::make_unique<QWidget>();
        auto* stack = new QVBoxLayout(page.get());
        stack->setContentsMargins(0, 0, 0, 0);
        auto* view = new DayRhythmView(std::move(stats), "2024-05-01");
        stack->addWidget(view);
        stack->addStretch(1);
        page->resize(width, 600);
        page->show();
        testing::processWidgetEvents();
        return *view;
    }
    static DayStats day() {
        DayStats stats;
        for (int hour = 8; hour < 18; ++hour) stats.activeMinutesByHour[size_t(hour)] = 20 + 4 * hour;
        stats.sessions = 6;
        stats.longestSessionMinutes = 1500;
        stats.windowEvents = 1234;
        stats.promptCounts = {{"codex", 3}, {"claude", 12}};
        return stats;
    }
    static std::vector<QString> titles(const QWidget& view) {
        std::vector<QString> titles;
        for (GlanceSection* section : view.findChildren<GlanceSection*>()) titles.push_back(section->title());
        return titles;
    }

    testing::ScopedLocale locale{"en_US"};
    std::unique_ptr<QWidget> page;
};

TEST_F(DayRhythmViewTest, ThreeSectionsSideBySideWhileEachGets220PointsAndStackedOtherwise) {
    DayRhythmView& view = show(day(), 3 * 220 + 2 * 24);
    EXPECT_EQ(titles(view), (std::vector<QString>{"Active time by hour", "Day rhythm", "Agent prompts"}));
    EXPECT_TRUE(view.sectionsLayout()->isSideBySide());
    std::vector<QString> rows;
    for (GlanceRow* row : view.findChildren<GlanceRow*>()) rows.push_back(row->name() + " " + row->value());
    EXPECT_EQ(rows, (std::vector<QString>{"Active sessions 6", "Longest active stretch 25 h", "Window records 1,234",
                                          "Claude Code 12", "Codex 3"}));
    const QList<GlanceRow*> shown = view.findChildren<GlanceRow*>();
    EXPECT_EQ(HoverDetailsTarget::of(shown[1])->text(),
              "Wednesday, 1 May 2024\nLongest active session: 1500 min\nStored to whole-minute precision.");
    EXPECT_EQ(view.findChild<HourBand*>()->height(), 30 + HourBand::rowSpacing + HourBand::labelRowHeight());
    if (const char* folder = std::getenv("MORROWLAKE_LOOK")) {
        testing::renderWidget(view).save(QString::fromUtf8(folder) + "/day-rhythm.png");
    }

    page->resize(3 * 220 + 2 * 24 - 1, 600);
    testing::processWidgetEvents();
    EXPECT_FALSE(view.sectionsLayout()->isSideBySide());
}

TEST_F(DayRhythmViewTest, WithoutPromptsTwoSectionsAndWithoutWindowRecordsTwoRows) {
    DayStats stats = day();
    stats.promptCounts.clear();
    stats.windowEvents = 0;
    DayRhythmView& view = show(stats, 600);
    EXPECT_EQ(titles(view), (std::vector<QString>{"Active time by hour", "Day rhythm"}));
    EXPECT_EQ(view.findChildren<GlanceRow*>().size(), 2);
}

}  // namespace
}  // namespace morrowlake
