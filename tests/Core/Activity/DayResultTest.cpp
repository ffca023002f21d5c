#include "Core/Activity/DayResult.hpp"

#include <gtest/gtest.h>

#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Places/MountTable.hpp"
#include "Support/RecordingLogSink.hpp"

namespace morrowlake {
namespace {

using Source = ActivitySlice::Source;

class DayResultTest : public ::testing::Test {
protected:
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    ProjectUnitResolver units{ProjectBoundaries::none(),
                              std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent")};
    DayPlacesBuilder::Services services = [] {
        DayPlacesBuilder::Services made;
        made.boundaries = [] { return ProjectBoundaries::none(); };
        return made;
    }();

    int64_t at(const char* day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

    static Event event(EventKind kind, int64_t ts, const char* key, std::string payload, std::optional<int64_t> last = {}) {
        static int64_t id = 1;
        Event made;
        made.id = id++;
        made.kind = kind;
        made.ts = ts;
        made.source = kind == EventKind::session ? "session" : "wifi";
        made.key = key;
        made.payload = std::move(payload);
        made.lastTs = last;
        return made;
    }
    DayResult build(const char* day, const ActivityPeriodInput::Day& input, const char* today, int64_t now) {
        return DayResult::build(day, input, today, instant(now), units, RootAvailability::all(), calendar, services);
    }
    static std::vector<Source> sources(const std::vector<ActivitySlice>& slices) {
        std::vector<Source> out;
        for (const ActivitySlice& s : slices) out.push_back(s.source);
        return out;
    }
};

TEST_F(DayResultTest, TodayWithoutRowsHasAnEmptySliceList) {
    const DayResult result = build("2025-06-03", {}, "2025-06-03", at("2025-06-03", 12));
    ASSERT_TRUE(result.slices);
    EXPECT_TRUE(result.slices->empty());
    EXPECT_FALSE(result.record.isLive);
}

TEST_F(DayResultTest, RawDaysGetSourceThenPresenceThenWiFiSlices) {
    ActivityPeriodInput::Day input;
    input.events = {
        event(EventKind::wifi, at("2025-06-02", 20), "Home", R"({"state":"connected","ssid":"Home"})", at("2025-06-03", 13)),
        event(EventKind::wifi, at("2025-06-03", 8), "off", R"({"state":"poweredOff"})", at("2025-06-03", 8, 30)),
        event(EventKind::session, at("2025-06-03", 9), "active_start", R"({"reason":"launch"})"),
        event(EventKind::session, at("2025-06-03", 9, 30), "active_end", R"({"reason":"idle"})"),
        event(EventKind::session, at("2025-06-03", 10), "active_start", R"({"reason":"launch"})"),
        event(EventKind::session, at("2025-06-03", 10, 30), "active_end", R"({"reason":"idle"})"),
    };
    input.agents = {AgentWork(1, "codex", "/w", "s", at("2025-06-03", 9), at("2025-06-03", 9, 10), std::nullopt, 0)};
    const int64_t now = at("2025-06-03", 12);
    const DayResult result = build("2025-06-03", input, "2025-06-03", now);
    ASSERT_TRUE(result.slices);
    EXPECT_EQ(sources(*result.slices), (std::vector<Source>{Source::agent, Source::presence, Source::presence, Source::wifi}));
    const ActivitySlice& wifi = result.slices->back();
    EXPECT_EQ(wifi.app, "Home");
    EXPECT_EQ(wifi.start, at("2025-06-03", 0));
    EXPECT_EQ(wifi.end, now);
    EXPECT_EQ((*result.slices)[1].app, "At your Mac");
    EXPECT_EQ(result.wifi.intervals.size(), 2u);
    EXPECT_TRUE(result.record.isLive);
    EXPECT_TRUE(result.trees);
}

TEST_F(DayResultTest, DaysWithoutRawRowsReadTheirArchive) {
    ActivitySlice stored;
    stored.source = Source::focus;
    stored.start = at("2025-06-01", 9);
    stored.end = at("2025-06-01", 10);
    stored.app = "Editor";
    ActivityPeriodInput::Day archived;
    archived.archive = ActivityArchive::encode({stored});
    archived.summary = DaySummary();
    archived.summary->activeMinutes = 60;

    const DayResult past = build("2025-06-01", archived, "2025-06-03", at("2025-06-03", 12));
    EXPECT_EQ(past.slices, std::vector<ActivitySlice>{stored});
    EXPECT_FALSE(past.record.isLive);
    EXPECT_EQ(past.record.activeMinutes, 60);
    EXPECT_FALSE(past.trees);

    ActivityPeriodInput::Day storedOnly;
    storedOnly.summary = DaySummary();
    const DayResult missing = build("2025-06-01", storedOnly, "2025-06-03", at("2025-06-03", 12));
    EXPECT_FALSE(missing.slices);
    EXPECT_EQ(missing.record.activeMinutes, 0);

    ActivityPeriodInput::Day future;
    future.events.push_back(event(EventKind::session, at("2025-06-05", 9), "active_start", "{}"));
    EXPECT_FALSE(build("2025-06-05", future, "2025-06-03", at("2025-06-03", 12)).slices);
}

TEST_F(DayResultTest, ACorruptArchiveIsLoggedOnceAndCountsAsMissing) {
    testing::ScopedLogRecording recording;
    ActivityPeriodInput::Day input;
    input.archive = R"({"groups":[{"context":{"source":"radio"},"intervals":[]}]})";
    DayResult result;
    ASSERT_NO_THROW(result = build("2025-06-01", input, "2025-06-03", at("2025-06-03", 12)));
    EXPECT_FALSE(result.slices);
    size_t lines = 0;
    for (const std::string& format : recording.sink->formats()) {
        if (format.find("activity archive") != std::string::npos) ++lines;
    }
    EXPECT_EQ(lines, 1u);
}

}  // namespace
}  // namespace morrowlake
