#include "App/UI/Activity/ActivityStatisticsView.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include <cstdlib>

#include "App/Model/AppModel.hpp"
#include "App/UI/Activity/AttentionOverviewView.hpp"
#include "App/UI/Glance/GlanceBars.hpp"
#include "App/UI/Glance/GlanceRow.hpp"
#include "App/UI/Glance/GlanceSection.hpp"
#include "App/UI/Glance/HourBand.hpp"
#include "App/UI/Kit/FirstFitLayout.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "App/UI/ViewParts.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/WidgetTest.hpp"
// After the widget application: the model fixture then reuses it.
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

class ActivityStatisticsViewTest : public testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        model = makeModel(false);
        testing::run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    }
    void TearDown() override {
        page.reset();
        testing::processWidgetEvents();
        testing::run(model->shutdown());
    }

    // The fixture's clock stands on 2024-05-01.
    static RangeNavigation week(const char* from = "2024-04-29") {
        return *RangeNavigation::make(from, *LocalDay::dayKey(6, from, Calendar::current()));
    }
    static PlacesGlance glance() {
        PlacesGlance glance;
        glance.totalActiveMinutes = 1250;
        glance.activeDayCount = 5;
        glance.averageMinutesPerActiveDay = 250;
        for (int day = 0; day < 7; ++day) {
            const std::string key = *LocalDay::dayKey(day, "2024-04-29", Calendar::current());
            const int64_t minutes = day < 5 ? 200 + 20 * day : 0;
            glance.bars.push_back({key, key.substr(8), minutes, minutes / 280.0, day == 2, true});
        }
        glance.hourMinutes = std::vector<int64_t>(24, 0);
        for (int hour = 9; hour < 18; ++hour) glance.hourMinutes[size_t(hour)] = 100 + 10 * hour;
        glance.top = {{PlaceTreeKind::changes,
                       {{"~/src/morrowlake", PlaceKind::folder, "1,204", 1}, {"~/notes", PlaceKind::file, "80", 0.07}},
                       "1,284 changes in all"},
                      {PlaceTreeKind::websites, {{"github.com", PlaceKind::site, "2 h", 1}}, "2 h in all"},
                      {PlaceTreeKind::agents, {{"morrowlake", PlaceKind::agent, "3 h 10 m", 1}}, "3 h 10 m in all"}};
        glance.changes = 1284;
        glance.changesAway = 12;
        glance.agentMinutes = 190;
        glance.prompts = 42;
        glance.daysWithPlaces = 3;
        glance.attention.apps = {{"Terminal", 7200, 0.6}, {"Firefox", 4800, 0.4}};
        glance.attention.sites = {{"github.com", 3600, 0.3}};
        glance.attention.recordedSeconds = 12000;
        return glance;
    }

    ActivityStatisticsView& show(PlacesGlance shown, RangeNavigation range, bool patternsOnly, int width = 760) {
        page = std::make_unique<QWidget>();
        auto* stack = new QVBoxLayout(page.get());
        auto* view = new ActivityStatisticsView(std::move(shown), std::move(range), model->clock(),
                                                attentionOverviews(*model), patternsOnly,
                                                "29 Apr \u2013 5 May 2024", {{"2024-04-29", "Monday\nActive time: 200 min"}});
        stack->addWidget(view);
        stack->addStretch(1);
        page->resize(width, 1400);
        page->show();
        testing::processWidgetEvents();
        return *view;
    }
    static std::vector<QString> titles(const QWidget& view) {
        std::vector<QString> titles;
        for (GlanceSection* section : view.findChildren<GlanceSection*>()) titles.push_back(section->title());
        return titles;
    }
    static std::vector<QString> texts(const QWidget& view) {
        std::vector<QString> texts;
        for (QLabel* label : view.findChildren<QLabel*>()) texts.push_back(label->text());
        return texts;
    }
    static bool holds(const std::vector<QString>& list, const QString& text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    }
    static void look(QWidget& view, const char* name) {
        if (const char* folder = std::getenv("MORROWLAKE_LOOK")) {
            testing::renderWidget(view).save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
    }

    testing::ScopedLocale locale{"en_US"};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> page;
};

TEST_F(ActivityStatisticsViewTest, ThePatternsCardShowsTheTrendAndTheHoursAndStacksThemWhenNarrow) {
    ActivityStatisticsView& view = show(glance(), week(), true);
    EXPECT_EQ(titles(view), (std::vector<QString>{"Active time by day", "When you work"}));
    EXPECT_FALSE(view.attentionOverview());
    GlanceBars* bars = view.findChild<GlanceBars*>();
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->text(bars->bars()[0]), "Monday\nActive time: 200 min");
    EXPECT_EQ(bars->text(bars->bars()[1]), "");
    EXPECT_TRUE(view.findChild<HourBand*>());
    QLabel* summary = view.findChild<QLabel*>("activity-patterns-summary");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->text(), "20 h 50 m active \u00B7 5 active days");
    EXPECT_TRUE(holds(texts(view), "Active time by local hour, across the period"));
    EXPECT_TRUE(holds(texts(view), "4 h 10 m per active day"));
    ASSERT_TRUE(view.chartsLayout());
    EXPECT_TRUE(view.chartsLayout()->isSideBySide());
    look(view, "statistics-patterns");

    page->resize(540, 1400);
    testing::processWidgetEvents();
    EXPECT_FALSE(view.chartsLayout()->isSideBySide());

    PlacesGlance quiet = glance();
    quiet.hourMinutes = std::vector<int64_t>(24, 0);
    ActivityStatisticsView& withoutHours = show(quiet, week(), true);
    EXPECT_FALSE(withoutHours.findChild<HourBand*>());
    EXPECT_TRUE(holds(texts(withoutHours), "Hourly detail is not available for these days."));
}

TEST_F(ActivityStatisticsViewTest, TheFullStatisticsHoldTheOverviewThePlacesTheCountsAndTheCoverageNote) {
    ActivityStatisticsView& view = show(glance(), week(), false);
    ASSERT_TRUE(view.attentionOverview());
    // 2024-05-01 lies in the week: the overview is told so.
    EXPECT_TRUE(view.attentionOverview()->shown().includesToday);
    EXPECT_EQ(titles(view), (std::vector<QString>{"Top apps", "Websites", "Busiest places", "Where agents worked",
                                                  "Changes & agents"}));
    const std::vector<QString> shown = texts(view);
    EXPECT_TRUE(holds(shown, "Statistics"));
    EXPECT_TRUE(holds(shown, "App, website, and place breakdowns cover 3 of 5 active days; older days retain only "
                             "their active-time total."));
    EXPECT_TRUE(holds(shown, "1,284 changes in all"));
    std::vector<QString> rows;
    for (GlanceRow* row : view.findChildren<GlanceRow*>()) rows.push_back(row->name() + " " + row->value());
    EXPECT_TRUE(holds(rows, "While you were away 12"));
    EXPECT_TRUE(holds(rows, "Prompts sent 42"));
    EXPECT_FALSE(holds(rows, "github.com 2 h"));
    // Two grid columns of at least 270 points fit in 760.
    ASSERT_TRUE(view.gridLayout());
    EXPECT_EQ(view.gridLayout()->columns(view.width()), 2);
    look(view, "statistics-full");

    // A past week: the overview hears that today is not in it.
    ActivityStatisticsView& past = show(glance(), week("2024-04-01"), false);
    EXPECT_FALSE(past.attentionOverview()->shown().includesToday);
}

TEST_F(ActivityStatisticsViewTest, WithoutCountsOrPlacesTheGridIsLeftOut) {
    PlacesGlance bare;
    bare.changesAway = 5;
    ActivityStatisticsView& view = show(bare, week(), false);
    EXPECT_FALSE(view.gridLayout());
    EXPECT_EQ(titles(view), (std::vector<QString>{}));
}

TEST(AdaptiveGridLayoutTest, AsManyColumnsAsFitAndAtLeastOne) {
    EXPECT_EQ(AdaptiveGridLayout::columns(0, 270, 24), 1);
    EXPECT_EQ(AdaptiveGridLayout::columns(563, 270, 24), 1);
    EXPECT_EQ(AdaptiveGridLayout::columns(564, 270, 24), 2);
    EXPECT_EQ(AdaptiveGridLayout::columns(857, 270, 24), 2);
    EXPECT_EQ(AdaptiveGridLayout::columns(858, 270, 24), 3);
}

}  // namespace
}  // namespace morrowlake
