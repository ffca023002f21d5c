#include "Core/Events/WiFiHistory.hpp"

#include <gtest/gtest.h>

#include "Core/Events/Trim.hpp"
#include "Support/ScopedTimeZone.hpp"

using namespace morrowlake;

namespace {

const WiFiPayload home(WiFiPayload::State::connected, "Home");
const WiFiPayload office(WiFiPayload::State::connected, "Office");

Event wifi(int64_t id, int64_t ts, std::optional<int64_t> lastTs, const WiFiPayload& payload,
           std::optional<int64_t> samples = 1) {
    Event event;
    event.id = id;
    event.ts = ts;
    event.kind = EventKind::wifi;
    event.source = "wifi";
    event.payload = Trim::payloadJSON(payload);
    event.lastTs = lastTs;
    event.samples = samples;
    return event;
}

class WiFiHistoryTest : public ::testing::Test {
protected:
    morrowlake::testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    Locale locale{"en_US"};
    int64_t at(int hour, int minute, int second = 0) const {
        return unixSeconds(*calendar.date(2024, 3, 12, hour, minute, second));
    }
};

}  // namespace

TEST_F(WiFiHistoryTest, BuildKeepsReadableWifiRowsInOrderAndJoinsRunsAcrossGaps) {
    Event noID = wifi(9, at(8, 0), at(8, 1), home);
    noID.id.reset();
    Event other = wifi(10, at(8, 0), at(8, 1), home);
    other.kind = EventKind::device;
    Event broken = wifi(11, at(8, 0), at(8, 1), home);
    broken.payload = R"({"state":"asleep"})";

    const std::vector<Event> events = {
        wifi(4, at(11, 0), at(11, 30), office),
        wifi(3, at(9, 0), at(9, 30), home, std::nullopt),  // absent samples count 1
        wifi(2, at(10, 0), at(10, 10), home, 5),
        wifi(7, at(9, 0), at(9, 0), home, 2),              // same start: lower id first
        wifi(5, at(12, 0), at(11, 0), home),               // ends before it starts
        wifi(6, at(12, 0), std::nullopt, home),            // no last_ts
        noID, other, broken,
    };
    const WiFiHistory history = WiFiHistory::build(events);
    ASSERT_EQ(history.intervals.size(), 4u);
    EXPECT_EQ(history.intervals[0].id, 3);
    EXPECT_EQ(history.intervals[0].samples, 1);
    EXPECT_EQ(history.intervals[1].id, 7);
    EXPECT_EQ(history.intervals[2].id, 2);
    EXPECT_EQ(history.intervals[3].id, 4);

    ASSERT_EQ(history.runs.size(), 2u);
    const WiFiHistory::Run& first = history.runs[0];
    EXPECT_EQ(first, WiFiHistory::Run(3, home, at(9, 0), at(10, 10), 1800 + 600, 1 + 2 + 5, 3));
    EXPECT_TRUE(first.hasGaps());
    EXPECT_EQ(history.runs[1], WiFiHistory::Run(4, office, at(11, 0), at(11, 30), 1800, 1, 1));
    EXPECT_FALSE(history.runs[1].hasGaps());

    EXPECT_TRUE(WiFiHistory::build({}).isEmpty());
    EXPECT_EQ(WiFiHistory::build({}), WiFiHistory());
}

TEST_F(WiFiHistoryTest, RunsSplitOnlyWhereAnotherNetworkComesBetween) {
    const WiFiPayload off(WiFiPayload::State::poweredOff, std::nullopt);
    const WiFiPayload nameless(WiFiPayload::State::connected, std::nullopt);
    const WiFiHistory history = WiFiHistory::build({
        wifi(1, at(9, 0), at(9, 1), home),
        wifi(2, at(9, 2), at(9, 3), home),  // a gap between: still one run
        wifi(3, at(9, 4), at(9, 5), nameless),
        wifi(4, at(9, 6), at(9, 7), off),
        wifi(5, at(9, 8), at(9, 9), off),
        wifi(6, at(9, 10), at(9, 11), home),
    });
    ASSERT_EQ(history.runs.size(), 4u);
    EXPECT_EQ(history.runs[0].segments, 2);
    EXPECT_EQ(history.runs[1].network, nameless);
    EXPECT_EQ(history.runs[2].segments, 2);
    EXPECT_EQ(history.runs[3].id, 6);
}

TEST_F(WiFiHistoryTest, RunInitClampsItsCounts) {
    const WiFiHistory::Run run(1, home, 10, 5, -3, -1, 0);
    EXPECT_EQ(run.observedSeconds, 0);
    EXPECT_EQ(run.samples, 0);
    EXPECT_EQ(run.segments, 1);
    EXPECT_FALSE(run.hasGaps());
    // Two segments that together cover the whole span have no gaps.
    EXPECT_FALSE(WiFiHistory::Run(1, home, 0, 100, 100, 2, 2).hasGaps());
    EXPECT_TRUE(WiFiHistory::Run(1, home, 0, 100, 99, 2, 2).hasGaps());
}

TEST_F(WiFiHistoryTest, SummariesAndDetails) {
    struct Case {
        const char* name;
        WiFiHistory::Run run;
        const char* summary;
    };
    const Case cases[] = {
        {"seen once", {1, home, at(9, 0), at(9, 0), 0, 1, 1}, "Seen at 09:00 · 1 sample"},
        {"under a minute", {1, home, at(9, 0), at(9, 0, 45), 45, 2, 1}, "09:00 · 45 s"},
        {"a span", {1, home, at(9, 0), at(10, 30), 5400, 181, 1}, "09:00 – 10:30 · 1 h 30 m 0 s"},
        {"stretches", {1, home, at(9, 0), at(11, 0), 3600, 1204, 3}, "09:00 – 11:00 · observed 1 h 0 m 0 s across 3 stretches"},
        {"to midnight", {1, home, at(23, 0), unixSeconds(*calendar.date(2024, 3, 13)), 3600, 2, 1},
         "23:00 – 24:00 · 1 h 0 m 0 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.run.summary(calendar, locale), c.summary) << c.name;

    const WiFiHistory::Run gapped(1, home, at(9, 0), at(11, 0), 3600, 1204, 3);
    EXPECT_EQ(gapped.details(calendar, locale),
              "Home\n"
              "First observed: Tue, 12 Mar 2024 · 09:00:00 CET\n"
              "Last observed: Tue, 12 Mar 2024 · 11:00:00 CET\n"
              "Observed 1 h 0 m 0 s across 3 stretches between 09:00 and 11:00; gaps were unobserved\n"
              "1,204 samples\n" +
                  std::string(WiFiHistory::observationCaveat));
    const WiFiHistory::Run once(1, WiFiPayload(WiFiPayload::State::poweredOff, std::nullopt), at(9, 0), at(9, 0), 0, 1, 1);
    EXPECT_EQ(once.details(calendar, locale),
              "Wi-Fi off\nSeen once, at Tue, 12 Mar 2024 · 09:00:00 CET\n1 sample\n" +
                  std::string(WiFiHistory::observationCaveat));

    const WiFiHistory::Interval interval{1, home, at(9, 0), at(9, 1, 5), 3};
    EXPECT_EQ(interval.details(calendar, locale),
              "Home\n"
              "First observed: Tue, 12 Mar 2024 · 09:00:00 CET\n"
              "Last observed: Tue, 12 Mar 2024 · 09:01:05 CET\n"
              "Observed span: 1 m 5 s · 3 samples\n" +
                  std::string(WiFiHistory::observationCaveat));
}
