#include "Core/Export/TrackerExport.hpp"

#include <gtest/gtest.h>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Export/DayRecordExport.hpp"
#include "Core/Foundation/JSONWriter.hpp"
#include "Core/Foundation/MarkdownText.hpp"
#include "Support/GoldenFile.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using Kind = TrackerEntry::Kind;
using Source = ActivitySlice::Source;

class TrackerExportTest : public ::testing::Test {
protected:
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");

    int64_t at(const std::string& day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

    static ActivitySlice slice(Source source, int64_t start, int64_t end, std::string app = "",
                               std::string bundleID = "", std::string path = "", int64_t changes = 0) {
        ActivitySlice made;
        made.source = source;
        made.start = start;
        made.end = end;
        made.app = std::move(app);
        made.bundleID = std::move(bundleID);
        made.path = std::move(path);
        made.changes = changes;
        return made;
    }

    // A week in Berlin, today its Saturday at 14:00: Monday to Saturday have records but Thursday;
    // Sunday, after today, has a record that is never read.
    TrackerExport::Records records() const {
        const std::string alpha = "/home/u/work/alpha";
        return {
            {"2026-03-02",
             {slice(Source::focus, at("2026-03-02", 9), at("2026-03-02", 10, 30), "Editor", "com.example.Editor",
                    alpha + "/notes.md"),
              slice(Source::agent, at("2026-03-02", 9, 30), at("2026-03-02", 11), "Claude", "", alpha),
              slice(Source::changes, at("2026-03-02", 10), at("2026-03-02", 10), "", "", alpha + "/src/a.cpp", 12),
              slice(Source::changes, at("2026-03-02", 10), at("2026-03-02", 10), "", "", "/home/u/other/b.cpp", 40)}},
            {"2026-03-03",
             {slice(Source::focus, at("2026-03-03", 23), at("2026-03-03", 25, 30), "Editor", "com.example.Editor",
                    alpha + "/late.md"),
              slice(Source::wifi, at("2026-03-03", 8), at("2026-03-03", 12), "Office")}},
            {"2026-03-04",
             {slice(Source::wifi, at("2026-03-04", 9), at("2026-03-04", 9), "Office"),
              slice(Source::passive, at("2026-03-04", 17), at("2026-03-04", 17, 45), "Video", "org.example.Video")}},
            {"2026-03-06",
             {slice(Source::vpn, at("2026-03-06", 10), at("2026-03-06", 12), "Work VPN"),
              slice(Source::power, at("2026-03-06", 10), at("2026-03-06", 12), "Caffeine", "org.example.Caffeine")}},
            {"2026-03-07",
             {slice(Source::focus, at("2026-03-07", 13), at("2026-03-07", 15), "Editor", "com.example.Editor",
                    alpha + "/today.md")}},
            {"2026-03-08",
             {slice(Source::focus, at("2026-03-08", 9), at("2026-03-08", 10), "Editor", "com.example.Editor",
                    alpha + "/future.md")}},
        };
    }
    std::vector<ActivityTracker> trackers() const {
        return {
            ActivityTracker("8B0E5B52-0D55-4B6C-9A43-3C7E2A2F0001", "Alpha",
                            {TrackerEntry(Kind::app, "com.example.Editor", "Editor"),
                             TrackerEntry(Kind::folder, "/home/u/work/alpha", "alpha"),
                             TrackerEntry(Kind::agent, "claude", "Claude")}),
            ActivityTracker("8B0E5B52-0D55-4B6C-9A43-3C7E2A2F0002", "Context",
                            {TrackerEntry(Kind::wifi, "Office", "Office"),
                             TrackerEntry(Kind::vpn, "Work VPN", "Work `VPN`"),
                             TrackerEntry(Kind::presence, "passive", "Screen kept on")}),
            ActivityTracker("8B0E5B52-0D55-4B6C-9A43-3C7E2A2F0003", "Power\nonly",
                            {TrackerEntry(Kind::power, "org.example.Caffeine", "Caffeine")}),
        };
    }
    RangeNavigation week() const { return *RangeNavigation::make("2026-03-02", "2026-03-08", calendar); }
    Instant now() const { return instant(at("2026-03-07", 14)); }
};

TEST_F(TrackerExportTest, BuildsTheWeek) {
    const auto payload = TrackerExport::build(records(), week(), trackers(), now());
    EXPECT_EQ(payload.from, "2026-03-02");
    EXPECT_EQ(payload.to, "2026-03-08");
    EXPECT_EQ(payload.missingDays, std::vector<std::string>{"2026-03-05"});  // Sunday is after today
    ASSERT_EQ(payload.trackers.size(), 3u);

    const auto& alpha = payload.trackers[0];
    ASSERT_EQ(alpha.days.size(), 3u);
    EXPECT_EQ(alpha.days[0].dayKey, "2026-03-02");
    EXPECT_EQ(alpha.days[0].totals.seconds, 2 * 3600);  // 09:00 to 11:00, overlaps once
    EXPECT_EQ(alpha.days[0].totals.focus, 5400);
    EXPECT_EQ(alpha.days[0].totals.agent, 5400);
    EXPECT_EQ(alpha.days[0].totals.changes, 12);  // the other folder's changes are not this tracker's
    EXPECT_EQ(alpha.days[1].totals.seconds, 3600);  // cut at midnight
    EXPECT_EQ(alpha.days[2].dayKey, "2026-03-07");
    EXPECT_EQ(alpha.days[2].totals.seconds, 3600);  // cut at now
    EXPECT_EQ(alpha.totals.seconds, 4 * 3600);
    EXPECT_EQ(alpha.totals.changes, 12);
    EXPECT_TRUE(alpha.contextKinds().empty());

    const auto& context = payload.trackers[1];
    // Wednesday's only Wi-Fi match is a point: a row for the passive time alone.
    ASSERT_EQ(context.days.size(), 3u);
    EXPECT_EQ(context.days[1].dayKey, "2026-03-04");
    EXPECT_EQ(context.days[1].totals.seconds, 2700);
    EXPECT_EQ(context.days[1].totals.passive, 2700);
    EXPECT_EQ(context.days[2].totals.seconds, 7200);
    EXPECT_EQ(context.contextKinds(), (std::vector<Kind>{Kind::wifi, Kind::vpn, Kind::presence}));

    EXPECT_TRUE(payload.trackers[2].days.empty());
    EXPECT_EQ(payload.trackers[2].totals, ActivityTimeline::Totals{});
}

TEST_F(TrackerExportTest, GoldenJSONAndMarkdown) {
    const auto payload = TrackerExport::build(records(), week(), trackers(), now());
    const nlohmann::json json = TrackerExport::jsonObject(payload);
    testing::expectSameAsGolden(JSONWriter::pretty(json) + "\n", __FILE__, "TrackerExport.json");
    testing::expectSameAsGolden(TrackerExport::markdown(payload), __FILE__, "TrackerExport.md");
    // The JSON keeps the label as it is; the Markdown neither breaks the heading nor the code span.
    EXPECT_EQ(json["trackers"][1]["lanes"][1]["label"], "Work `VPN`");
    EXPECT_EQ(json["trackers"][2]["name"], "Power\nonly");
    const std::string markdown = TrackerExport::markdown(payload);
    EXPECT_NE(markdown.find("\n### Power only\n"), std::string::npos);
    EXPECT_NE(markdown.find("VPN `Work 'VPN'`"), std::string::npos);
}

TEST_F(TrackerExportTest, SharedRecordsGiveTheSamePayload) {
    TrackerExport::SharedRecords shared;
    for (auto& [key, slices] : records()) shared[key] = std::make_shared<const ActivityTimelineDay>(slices);
    shared["2026-03-05"] = nullptr;  // a day the store holds without slices is loaded, not missing
    const auto payload = TrackerExport::build(shared, week(), trackers(), now());
    auto expected = TrackerExport::build(records(), week(), trackers(), now());
    expected.missingDays.clear();
    EXPECT_EQ(payload, expected);
}

TEST_F(TrackerExportTest, WithoutTrackers) {
    const auto payload = TrackerExport::build(records(), week(), {}, now());
    EXPECT_TRUE(payload.trackers.empty());
    EXPECT_EQ(payload.missingDays, std::vector<std::string>{"2026-03-05"});
    EXPECT_EQ(TrackerExport::markdown(payload), "");
    EXPECT_EQ(TrackerExport::jsonObject(payload),
              nlohmann::json::parse(R"({"from":"2026-03-02","to":"2026-03-08","missing_days":["2026-03-05"],"trackers":[]})"));

    // Nothing is read: not even a database is needed.
    const auto loaded = TrackerExport::load(nullptr, "2026-03-08", "2026-03-02", {}, now(), RootAvailability::all());
    EXPECT_EQ(loaded, (TrackerExport::Payload{"2026-03-02", "2026-03-08", {}, {}}));
}

TEST_F(TrackerExportTest, AWeekRangeEndsOnItsSunday) {
    const auto range = *RangeNavigation::make(RangeMode::week, "2026-W10", calendar);
    const auto payload = TrackerExport::build(records(), range, trackers(), now());
    EXPECT_EQ(payload.from, "2026-03-02");
    EXPECT_EQ(payload.to, "2026-03-08");
}

TEST_F(TrackerExportTest, LoadReadsTheDatabaseWithKeysInEitherOrder) {
    auto database = Database::openInMemory();
    const int64_t from = at("2026-03-03", 9);
    database->write([&](Connection& db) {
        db.execute("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', "
                   "'active_start', '{\"reason\":\"launch\"}')",
                   {from});
        db.execute("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', "
                   "'active_end', '{\"reason\":\"idle\"}')",
                   {from + 3600});
        for (int64_t ts = from; ts < from + 3600; ts += 60) {
            db.execute("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', "
                       "'com.example.Editor', '{\"app\":\"Editor\",\"title\":\"Notes\"}', ?, 3)",
                       {ts, ts + 59});
        }
    });
    const std::vector<ActivityTracker> editor = {ActivityTracker(
        "8B0E5B52-0D55-4B6C-9A43-3C7E2A2F0004", "Editor", {TrackerEntry(Kind::app, "com.example.Editor", "Editor")})};
    const Instant later = instant(at("2026-03-20", 12));
    const auto forward = TrackerExport::load(database, "2026-03-02", "2026-03-04", editor, later, RootAvailability::all());
    const auto backward = TrackerExport::load(database, "2026-03-04", "2026-03-02", editor, later, RootAvailability::all());
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward.from, "2026-03-02");
    EXPECT_EQ(forward.to, "2026-03-04");
    ASSERT_EQ(forward.trackers.size(), 1u);
    ASSERT_EQ(forward.trackers[0].days.size(), 1u);
    EXPECT_EQ(forward.trackers[0].days[0].dayKey, "2026-03-03");
    EXPECT_EQ(forward.trackers[0].days[0].totals.focus, 3600);
    EXPECT_EQ(forward.missingDays, (std::vector<std::string>{"2026-03-02", "2026-03-04"}));

    const auto one = TrackerExport::load(database, "2026-03-03", "2026-03-03", editor, later, RootAvailability::all());
    EXPECT_EQ(one.from, "2026-03-03");
    EXPECT_EQ(one.trackers[0].totals.focus, 3600);
}

TEST_F(TrackerExportTest, InvalidRange) {
    for (const auto& [from, to] : std::vector<std::pair<const char*, const char*>>{
             {"garbage", "2026-03-02"}, {"2026-03-02", ""}, {"", ""}}) {
        SCOPED_TRACE(std::string(from) + " " + to);
        try {
            TrackerExport::load(nullptr, from, to, trackers(), now(), RootAvailability::all());
            ADD_FAILURE() << "no error";
        } catch (const DayRecordExport::ExportError& error) {
            EXPECT_EQ(error.kind(), DayRecordExport::ExportError::Kind::invalidRange);
            EXPECT_STREQ(error.what(), "Choose a valid date range to export.");
        }
    }
}

TEST_F(TrackerExportTest, InvalidTextFailsTheJSON) {
    TrackerExport::Payload payload{"2026-03-02", "2026-03-02", {}, {}};
    payload.trackers.push_back({"bad \xff name", {}, {}, {}});
    EXPECT_THROW(TrackerExport::jsonObject(payload), JSONWriteError);
}

TEST_F(TrackerExportTest, NamesAndLabelsStayOnOneLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\nb", "a b"},          {"a\rb", "a b"},          {"a\r\nb", "a b"},  {"a\xC2\x85" "b", "a b"},
        {"a\xE2\x80\xA8" "b", "a b"}, {"a\xE2\x80\xA9" "b", "a b"}, {"\n\n", "  "}, {"plain · é", "plain · é"},
    };
    for (const auto& [text, line] : cases) EXPECT_EQ(MarkdownText::oneLine(text), line) << text;

    TrackerExport::Payload payload{"2026-03-02", "2026-03-02", {}, {}};
    payload.trackers.push_back(
        {"a\nb", {TrackerEntry(Kind::folder, "/x", "two\nlines `here`"), TrackerEntry(Kind::app, "id", "`")}, {}, {}});
    payload.trackers.push_back({"", {}, {}, {}});
    const std::string markdown = TrackerExport::markdown(payload);
    EXPECT_NE(markdown.find("\n### a b\n\nLanes: Folders `two lines 'here'`, Apps `'`.\n"), std::string::npos);
    EXPECT_NE(markdown.find("\n### \n\nLanes: .\n\n_Nothing recorded for this tracker in this range._\n"),
              std::string::npos);
}

}  // namespace
}  // namespace morrowlake
