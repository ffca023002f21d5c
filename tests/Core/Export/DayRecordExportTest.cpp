#include "Core/Export/DayRecordExport.hpp"

#include <gtest/gtest.h>

#include "Core/Foundation/CancellationError.hpp"
#include "Core/Foundation/JSONWriter.hpp"
#include "Support/ActivityExportFixture.hpp"
#include "Support/GoldenFile.hpp"

namespace morrowlake {
namespace {

using testing::ActivityExportFixture;

class DayRecordExportTest : public ::testing::Test {
protected:
    ActivityExportFixture fixture;

    DayRecordExport::Payload load(const std::string& from, const std::string& to,
                                  const std::function<bool()>& isCancelled = {}) {
        return DayRecordExport::load(*fixture.database, from, to, fixture.now(), RootAvailability::all(), isCancelled,
                                     fixture.calendar);
    }
    std::string markdown(const DayRecordExport::Day& day) {
        DayRecordExport::Payload payload{"2024-03-25", "2024-03-25", {day}};
        return DayRecordExport::markdown(payload, fixture.locale);
    }
    static std::string withSummary(const std::string& line, const std::string& trees = "") {
        return "## Day records\n\nDaily places and statistics, including recent activity. Counts are recorded totals, "
               "not estimates of time spent.\n\n### 2024-03-25\n\n" +
               line + "\n\n" + trees + "\n";
    }
};

TEST_F(DayRecordExportTest, BothFormsMatchTheirGoldenFiles) {
    const DayRecordExport::Payload payload = load(ActivityExportFixture::from, ActivityExportFixture::to);
    std::vector<std::string> keys;
    for (const DayRecordExport::Day& day : payload.days) keys.push_back(day.dayKey);
    // 03-19 to 03-21 have bare `days` rows: stored summaries, so they are kept too.
    EXPECT_EQ(keys, (std::vector<std::string>{"2024-03-18", "2024-03-19", "2024-03-20", "2024-03-21", "2024-03-22",
                                              "2024-03-31", "2024-04-02"}));
    testing::expectSameAsGolden(DayRecordExport::markdown(payload, fixture.locale), __FILE__, "DayRecordExport.md");
    testing::expectSameAsGolden(JSONWriter::pretty(DayRecordExport::jsonObject(payload)), __FILE__,
                                "DayRecordExport.json");
}

TEST_F(DayRecordExportTest, RangeKeysAreOrderedAndChecked) {
    const DayRecordExport::Payload swapped = load(ActivityExportFixture::to, ActivityExportFixture::from);
    EXPECT_EQ(swapped.from, "2024-03-18");
    EXPECT_EQ(swapped.to, "2024-04-02");
    EXPECT_EQ(swapped, load(ActivityExportFixture::from, ActivityExportFixture::to));

    const std::vector<std::pair<std::string, std::string>> invalid = {
        {"2024-13-01", "2024-03-20"}, {"", "2024-03-20"},        {"2024-03-18", "2024-02-30"},
        {"2024-3-18", "2024-03-20"},  {"2024-03-18", "tomorrow"},
    };
    for (const auto& [from, to] : invalid) {
        SCOPED_TRACE(from + " " + to);
        try {
            load(from, to);
            ADD_FAILURE() << "no error";
        } catch (const DayRecordExport::ExportError& error) {
            EXPECT_EQ(error.kind(), DayRecordExport::ExportError::Kind::invalidRange);
            EXPECT_STREQ(error.what(), "Choose a valid date range to export.");
        }
    }
}

TEST_F(DayRecordExportTest, ARangeWithNothingGivesTheEmptySection) {
    const DayRecordExport::Payload payload = load("2023-01-01", "2023-01-31");
    EXPECT_TRUE(payload.isEmpty());
    EXPECT_EQ(DayRecordExport::markdown(payload, fixture.locale),
              "## Day records\n\n_No day records in this range._\n");
    EXPECT_EQ(DayRecordExport::jsonObject(payload),
              nlohmann::json({{"days", nlohmann::json::array()}, {"from", "2023-01-01"}, {"to", "2023-01-31"}, {"version", 1}}));
}

TEST_F(DayRecordExportTest, CancellationBeforeTheReadOrAnyDayReturnsNothing) {
    for (int allowed : {0, 1, 3}) {
        SCOPED_TRACE(allowed);
        int asked = 0;
        EXPECT_THROW(load(ActivityExportFixture::from, ActivityExportFixture::to, [&] { return asked++ >= allowed; }),
                     CancellationError);
    }
    int asked = 0;
    load(ActivityExportFixture::from, ActivityExportFixture::to, [&] { return ++asked < 0; });
    EXPECT_GE(asked, 1 + 16);  // before the read and before each of the 16 days
}

TEST_F(DayRecordExportTest, SummaryLineParts) {
    struct Case {
        const char* name;
        DayRecordExport::Day day;
        const char* line;
    };
    DayStats oneEach;
    oneEach.activeMinutes = 61;
    oneEach.sessions = 1;
    oneEach.promptCounts = {{"claude", 1}};
    DayStats none;
    DayPlaces oneChange;
    oneChange.totals.changes = 1;
    oneChange.totals.agentSeconds = 90;
    DayPlaces covered;
    covered.totals.changes = 1204;
    covered.totals.agentSeconds = 7200;
    covered.totals.agentCoverageSeconds = 42;
    const std::vector<Case> cases = {
        {"nothing", {"2024-03-25", std::nullopt, std::nullopt, std::nullopt}, "_Nothing recorded._"},
        {"zero minutes", {"2024-03-25", 0, std::nullopt, std::nullopt}, "- active —"},
        {"statistics' minutes when the record has none, singular words",
         {"2024-03-25", std::nullopt, oneEach, std::nullopt},
         "- active 1 h 1 m · 1 session · 1 prompt"},
        {"empty statistics", {"2024-03-25", std::nullopt, none, std::nullopt}, "- active —"},
        {"agent seconds without coverage", {"2024-03-25", std::nullopt, std::nullopt, oneChange},
         "- 1 change · agents 1 m"},
        {"coverage wins, grouped counts", {"2024-03-25", 5, std::nullopt, covered},
         "- active 5 m · 1,204 changes · agents 42 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markdown(c.day), withSummary(c.line));
    }
}

TEST_F(DayRecordExportTest, TreeBlocks) {
    using Kind = DayPlaces::Place::Kind;
    EXPECT_TRUE(DayRecordExport::treeLines({}, "Changes", "changes", fixture.locale).empty());
    EXPECT_EQ(DayRecordExport::treeLines({ActivityExportFixture::place("a", 1200, 34, 2, Kind::cluster),
                                          ActivityExportFixture::place("b", 1), ActivityExportFixture::place("c", 0, 2)},
                                         "Agents", "seconds", Locale{"de_DE"}),
              (std::vector<std::string>{"**Agents**", "", "- `a` — 1.234 seconds (34 while away) · 2 folded",
                                        "- `b` — 1 seconds", "- `c` — 2 seconds (2 while away)", ""}));

    // Four empty trees leave only the summary line between the heading and the closing line.
    DayPlaces empty;
    EXPECT_EQ(markdown({"2024-03-25", std::nullopt, std::nullopt, empty}), withSummary("_Nothing recorded._"));
}

TEST_F(DayRecordExportTest, AbsentValuesLeaveTheirKeysOut) {
    DayRecordExport::Payload payload{"2024-03-25", "2024-03-26", {{"2024-03-25", std::nullopt, std::nullopt, std::nullopt},
                                                                  {"2024-03-26", 3, DayStats(), std::nullopt}}};
    const nlohmann::json value = DayRecordExport::jsonObject(payload);
    EXPECT_EQ(value["days"][0], nlohmann::json({{"date", "2024-03-25"}}));
    EXPECT_EQ(value["days"][1]["active_minutes"], 3);
    EXPECT_FALSE(value["days"][1].contains("places"));
    EXPECT_EQ(value["days"][1]["stats"], nlohmann::json::parse(DayStats().jsonString()));
}

}  // namespace
}  // namespace morrowlake
