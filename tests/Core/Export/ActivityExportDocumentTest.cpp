#include "Core/Export/ActivityExportDocument.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Database/DatabaseError.hpp"
#include "Support/ActivityExportFixture.hpp"
#include "Support/GoldenFile.hpp"

namespace morrowlake {
namespace {

using testing::ActivityExportFixture;

class ActivityExportDocumentTest : public ::testing::Test {
protected:
    ActivityExportFixture fixture;

    // Two trackers: the terminal by its bundle identifier, the editor by its name.
    const std::vector<ActivityTracker> trackers = {
        ActivityTracker("8B0E5B52-0D55-4B6C-9A43-3C7E2A2F0001", "Terminal time",
                        {TrackerEntry(TrackerEntry::Kind::app, "com.example.Terminal", "Terminal")}),
        ActivityTracker("8B0E5B52-0D55-4B6C-9A43-3C7E2A2F0002", "Editor",
                        {TrackerEntry(TrackerEntry::Kind::app, "Editor", "Editor")}),
    };

    ActivityExportDocument::Parts load(const std::string& from, const std::string& to,
                                       const std::vector<ActivityTracker>& with = {}) {
        return ActivityExportDocument::load(fixture.database, from, to, with, fixture.now(), {}, fixture.calendar);
    }
    std::string render(const ActivityExportDocument::Parts& parts, DigestExporter::Format format) {
        return ActivityExportDocument::render(parts, format, fixture.locale);
    }
    static DayRecord digestDay(const char* date, bool older) {
        DayRecord day;
        day.date = date;
        if (older) day.digestJSON = "{}";
        return day;
    }
};

TEST_F(ActivityExportDocumentTest, BothFormatsMatchTheirGoldenFiles) {
    const ActivityExportDocument::Parts parts = load(ActivityExportFixture::from, ActivityExportFixture::to, trackers);
    ASSERT_EQ(parts.trackers.trackers.size(), 2u);
    testing::expectSameAsGolden(render(parts, DigestExporter::Format::markdown), __FILE__, "ActivityExportDocument.md");
    testing::expectSameAsGolden(render(parts, DigestExporter::Format::json), __FILE__, "ActivityExportDocument.json");
    EXPECT_EQ(ActivityExportDocument::summary(parts, "morrowlake-2024-03-18_2024-04-02.md"),
              "Exported 2 trackers, 7 day records and 1 older summary record to morrowlake-2024-03-18_2024-04-02.md.");
}

TEST_F(ActivityExportDocumentTest, TheDocumentJoinsItsPartsAsTheyRender) {
    for (const bool withTrackers : {false, true}) {
        SCOPED_TRACE(withTrackers);
        const ActivityExportDocument::Parts parts = load(ActivityExportFixture::from, ActivityExportFixture::to,
                                                         withTrackers ? trackers : std::vector<ActivityTracker>{});
        const std::string trackerText = TrackerExport::markdown(parts.trackers);
        EXPECT_EQ(trackerText.empty(), !withTrackers);
        EXPECT_EQ(render(parts, DigestExporter::Format::markdown),
                  (withTrackers ? trackerText + "\n" : "") + DigestExporter::markdown(parts.digests) + "\n" +
                      DayRecordExport::markdown(parts.records, fixture.locale));
        const nlohmann::json document = nlohmann::json::parse(render(parts, DigestExporter::Format::json));
        EXPECT_EQ(document["digests"], nlohmann::json::parse(DigestExporter::json(parts.digests)));
        EXPECT_EQ(document["day_records"], DayRecordExport::jsonObject(parts.records));
        EXPECT_EQ(document.contains("trackers"), withTrackers);
        if (withTrackers) {
            EXPECT_EQ(document["trackers"], TrackerExport::jsonObject(parts.trackers));
        }
    }
}

TEST_F(ActivityExportDocumentTest, KeysLaterFirstAndRangesWithNothing) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* recordsFrom;
        const char* recordsTo;
        size_t digestDays;
        size_t records;
        const char* summary;
    };
    const std::vector<Case> cases = {
        {"later first", "2024-04-02", "2024-03-18", "2024-03-18", "2024-04-02", 0, 7,
         "Exported 7 day records to f.json."},
        {"nothing in the range", "2023-01-01", "2023-01-31", "2023-01-01", "2023-01-31", 0, 0,
         "Exported 0 day records to f.json."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActivityExportDocument::Parts parts = load(c.from, c.to);
        EXPECT_EQ(parts.trackers, (TrackerExport::Payload{c.recordsFrom, c.recordsTo, {}, {}}));
        EXPECT_EQ(load(c.from, c.to, trackers).trackers.from, c.recordsFrom);
        EXPECT_EQ(parts.digests.days.size(), c.digestDays);
        EXPECT_EQ(parts.records.days.size(), c.records);
        const nlohmann::json document = nlohmann::json::parse(render(parts, DigestExporter::Format::json));
        std::vector<std::string> keys;
        for (const auto& [key, value] : document.items()) keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"day_records", "digests", "from", "to", "version"}));  // no trackers
        EXPECT_EQ(document["from"], c.from);
        EXPECT_EQ(document["to"], c.to);
        EXPECT_EQ(document["digests"]["from"], c.from);
        EXPECT_EQ(document["day_records"]["from"], c.recordsFrom);
        EXPECT_EQ(document["day_records"]["to"], c.recordsTo);
        EXPECT_EQ(document["digests"]["days"], nlohmann::json::array());
        EXPECT_EQ(document["version"], 1);
        const std::string markdown = render(parts, DigestExporter::Format::markdown);
        EXPECT_EQ(markdown.rfind(std::string("# Morrowlake · ") + c.from + " → " + c.to + "\n", 0), 0u);
        EXPECT_EQ(ActivityExportDocument::summary(parts, "f.json"), c.summary);
    }
}

TEST_F(ActivityExportDocumentTest, AnInvalidKeyFailsAfterTheDigestLoad) {
    EXPECT_THROW(load("2024-13-01", "2024-03-18"), DayRecordExport::ExportError);
    // Without the digests' table the digest load fails first.
    fixture.sql("DROP TABLE thread_days");
    EXPECT_THROW(load("2024-13-01", "2024-03-18"), DatabaseError);
}

TEST_F(ActivityExportDocumentTest, SummarySentences) {
    struct Case {
        const char* name;
        size_t trackers;
        size_t records;
        std::vector<DayRecord> digests;
        const char* sentence;
    };
    const std::vector<Case> cases = {
        {"one day record alone", 0, 1, {digestDay("2024-03-18", false)}, "Exported 1 day record to a.md."},
        {"no day records", 0, 0, {}, "Exported 0 day records to a.md."},
        {"one tracker and one day record", 1, 1, {}, "Exported 1 tracker and 1 day record to a.md."},
        {"two items, both singular", 0, 1, {digestDay("2024-03-18", true)},
         "Exported 1 day record and 1 older summary record to a.md."},
        {"two items, both plural", 0, 5, {digestDay("2024-03-18", true), digestDay("2024-03-19", false),
                                          digestDay("2024-03-20", true)},
         "Exported 5 day records and 2 older summary records to a.md."},
        {"three items, only the last singular", 2, 5, {digestDay("2024-03-18", true)},
         "Exported 2 trackers, 5 day records and 1 older summary record to a.md."},
        {"counts without grouping", 1001, 1234, {}, "Exported 1001 trackers and 1234 day records to a.md."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityExportDocument::Parts parts;
        parts.trackers.trackers.resize(c.trackers);
        parts.records.days.resize(c.records);
        parts.digests.days = c.digests;
        EXPECT_EQ(ActivityExportDocument::summary(parts, "a.md"), c.sentence);
    }
}

TEST_F(ActivityExportDocumentTest, StoredTextsLeaveHeadingsAndListsIntact) {
    const std::string markdown = render(load(ActivityExportFixture::from, ActivityExportFixture::to, trackers),
                                        DigestExporter::Format::markdown);
    // The stored label "odd`name", the place "two\nlines", the note with "\n# Not a heading".
    EXPECT_NE(markdown.find("- ``odd`name`` — 1 changes\n"), std::string::npos);
    EXPECT_NE(markdown.find("- `two lines` — 90 seconds (30 while away)\n"), std::string::npos);
    size_t headings = 0;
    for (const std::string& line : testing::goldenLines(markdown)) {
        if (line.rfind("#", 0) == 0) {
            ++headings;
            EXPECT_TRUE(line.rfind("# Morrowlake", 0) == 0 || line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0)
                << line;
            EXPECT_EQ(line.find("Not a heading"), std::string::npos);
        }
    }
    // Trackers and its two trackers, title, Weeks, one kept week, Days, five digest days, Day
    // records, seven record days.
    EXPECT_EQ(headings, 3u + 1 + 1 + 1 + 1 + 5 + 1 + 7);
}

}  // namespace
}  // namespace morrowlake
