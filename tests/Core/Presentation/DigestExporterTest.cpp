#include "Core/Presentation/DigestExporter.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Support/ActivityExportFixture.hpp"
#include "Support/GoldenFile.hpp"

namespace morrowlake {
namespace {

using testing::ActivityExportFixture;

class DigestExporterTest : public ::testing::Test {
protected:
    ActivityExportFixture fixture;

    DigestExporter::Payload load(const char* from, const char* to) {
        return DigestExporter::load(fixture.database, from, to, fixture.calendar);
    }
    static DayRecord day(const char* date, DayStatus status) {
        DayRecord record;
        record.date = date;
        record.status = status;
        return record;
    }
};

TEST_F(DigestExporterTest, FormatsNameThemselves) {
    const auto& all = DigestExporter::Format::allCases();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], DigestExporter::Format::markdown);
    EXPECT_EQ(all[1], DigestExporter::Format::json);
    EXPECT_EQ(all[0].rawValue(), "markdown");
    EXPECT_EQ(all[0].fileExtension(), "md");
    EXPECT_EQ(all[0].displayName(), "Markdown");
    EXPECT_EQ(all[1].rawValue(), "json");
    EXPECT_EQ(all[1].fileExtension(), "json");
    EXPECT_EQ(all[1].displayName(), "JSON");
    EXPECT_EQ(DigestExporter::Format::fromRawValue("json"), DigestExporter::Format::json);
    EXPECT_FALSE(DigestExporter::Format::fromRawValue("md"));
    EXPECT_FALSE(DigestExporter::Format::fromRawValue("Markdown"));

    EXPECT_EQ(DigestExporter::suggestedFilename("2024-05-01", "2024-05-31", DigestExporter::Format::markdown),
              "morrowlake-2024-05-01_2024-05-31.md");
    EXPECT_EQ(DigestExporter::suggestedFilename("2024-05-31", "2024-05-01", DigestExporter::Format::json),
              "morrowlake-2024-05-31_2024-05-01.json");
    EXPECT_EQ(DigestExporter::suggestedFilename("../../x", "a\nb", DigestExporter::Format::json),
              "morrowlake-..-..-x_a-b.json");
}

TEST_F(DigestExporterTest, LoadKeepsTheThreadsAndWeeksOfTheRange) {
    const DigestExporter::Payload payload = load(ActivityExportFixture::from, ActivityExportFixture::to);
    EXPECT_EQ(payload.from, "2024-03-18");
    ASSERT_EQ(payload.days.size(), 5u);
    EXPECT_EQ(payload.days.front().date, "2024-03-18");
    EXPECT_EQ(payload.days.back().date, "2024-03-31");
    ASSERT_EQ(payload.threadDays.size(), 3u);
    ASSERT_EQ(payload.threads.size(), 2u);  // no row for "ghost", t9 only outside the range
    EXPECT_EQ(payload.threads[0].id, "t1");
    EXPECT_EQ(payload.threads[1].id, "t2");
    std::vector<std::string> weeks;
    for (const WeekRecord& week : payload.weeks) weeks.push_back(week.isoWeek);
    EXPECT_EQ(weeks, (std::vector<std::string>{"2024-W12", "2024-W13"}));  // no digest day in W14
    EXPECT_FALSE(payload.isEmpty());
}

TEST_F(DigestExporterTest, BothFormatsMatchTheirGoldenFiles) {
    // Adds a digest day to W14, whose row has no roll-up.
    fixture.sql("INSERT INTO days (date, status, attempts) VALUES ('2024-04-01', 'done', 1)");
    const DigestExporter::Payload payload = load(ActivityExportFixture::from, ActivityExportFixture::to);
    ASSERT_EQ(payload.weeks.size(), 3u);
    testing::expectSameAsGolden(DigestExporter::exportText(payload, DigestExporter::Format::markdown), __FILE__,
                                "DigestExporter.md");
    testing::expectSameAsGolden(DigestExporter::exportText(payload, DigestExporter::Format::json), __FILE__,
                                "DigestExporter.json");
}

TEST_F(DigestExporterTest, KeysLaterFirstFindNothing) {
    const DigestExporter::Payload payload = load(ActivityExportFixture::to, ActivityExportFixture::from);
    EXPECT_TRUE(payload.isEmpty());
    EXPECT_EQ(DigestExporter::markdown(payload),
              "# Morrowlake · 2024-04-02 → 2024-03-18\n\n## Days\n\n_No digests in this range._\n");
    EXPECT_EQ(DigestExporter::json(payload),
              "{\n  \"days\" : [],\n  \"from\" : \"2024-04-02\",\n  \"to\" : \"2024-03-18\",\n"
              "  \"version\" : 1,\n  \"weeks\" : []\n}");
}

TEST_F(DigestExporterTest, WeeksHeadingFollowsTheWeekRowsNotTheirRollUps) {
    struct Case {
        const char* name;
        std::vector<WeekRecord> weeks;
        bool heading;
    };
    const std::vector<Case> cases = {
        {"no week rows", {}, false},
        {"only absent and broken roll-ups", {{"2024-W13", "{\"headline\":1}", 0}, {"2024-W14", std::nullopt, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DigestExporter::Payload payload;
        payload.from = payload.to = "2024-03-25";
        payload.days = {day("2024-03-25", DayStatus::done)};
        payload.weeks = c.weeks;
        const std::string text = DigestExporter::markdown(payload);
        const std::string start = "# Morrowlake · 2024-03-25 → 2024-03-25\n\n";
        EXPECT_EQ(text, start + (c.heading ? "## Weeks\n\n" : "") + "## Days\n\n### 2024-03-25\n\n- _no threads_\n");
        EXPECT_EQ(nlohmann::json::parse(DigestExporter::json(payload))["weeks"], nlohmann::json::array());
    }
}

TEST_F(DigestExporterTest, MetaLineAndIntensityWords) {
    struct Case {
        const char* name;
        DayRecord record;
        const char* meta;  // "" for none
    };
    DayRecord pending = day("2024-03-25", DayStatus::pending);
    DayRecord done = day("2024-03-25", DayStatus::done);
    DayRecord full = day("2024-03-25", DayStatus::failed);
    full.activeMinutes = 125;
    full.model = "m";
    DayRecord hour = day("2024-03-25", DayStatus::done);
    hour.activeMinutes = 60;
    const std::vector<Case> cases = {
        {"done without minutes and model", done, ""},
        {"pending alone", pending, "_status: pending_\n\n"},
        {"every part", full, "_2 h 5 m active · summarized by m · status: failed_\n\n"},
        {"one hour", hour, "_1 h active_\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DigestExporter::Payload payload;
        payload.days = {c.record};
        const std::string text = DigestExporter::markdown(payload);
        EXPECT_NE(text.find(std::string("### 2024-03-25\n\n") + c.meta + "- _no threads_\n"), std::string::npos) << text;
    }

    const std::vector<std::pair<int64_t, const char*>> words = {
        {-2, "trace"}, {0, "trace"}, {1, "light"}, {2, "steady"}, {3, "deep"}, {7, "deep"}};
    for (const auto& [intensity, word] : words) EXPECT_EQ(DigestExporter::intensityWord(intensity), word) << intensity;
}

TEST_F(DigestExporterTest, StoredTextsLeaveTheStructureIntact) {
    const std::string text = DigestExporter::markdown(load(ActivityExportFixture::from, ActivityExportFixture::to));
    std::vector<std::string> headings;
    for (const std::string& line : testing::goldenLines(text)) {
        if (!line.empty() && line[0] == '#') headings.push_back(line);
        if (line.rfind("  - ", 0) == 0) {
            EXPECT_TRUE(line.back() == '`') << line;  // one code span per evidence line
        }
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"# Morrowlake · 2024-03-18 → 2024-04-02", "## Weeks", "### 2024-W12",
                                                  "## Days", "### 2024-03-18", "### 2024-03-19", "### 2024-03-20",
                                                  "### 2024-03-21", "### 2024-03-31"}));
    EXPECT_NE(text.find("Shipped the `export` sheet. # Not a heading\n"), std::string::npos);
    EXPECT_NE(text.find("  - `` run `make` ``\n"), std::string::npos);
    EXPECT_NE(text.find("  - ``` ``double`` ```\n"), std::string::npos) << text;
    EXPECT_NE(text.find("_Quiet week_\n"), std::string::npos);
}

}  // namespace
}  // namespace morrowlake
