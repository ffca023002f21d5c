#include "Core/Activity/DayStamp.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

class DayStampTest : public ::testing::Test {
protected:
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    RangeNavigation week = *RangeNavigation::make("2026-03-02", "2026-03-08", calendar);

    int64_t at(const std::string& day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    void addWindow(int64_t ts, int64_t samples = 1) {
        sql("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', 'com.example.Editor', "
            "'{\"app\":\"Editor\",\"title\":\"Notes\"}', ?, ?)",
            {ts, ts + 19, samples});
    }
    std::map<std::string, DayStamp> read(int64_t now) {
        return DayStamp::read(*database, week, Instant(std::chrono::seconds(now)), calendar);
    }
};

// Each kind of write moves the stamp of the day it touches and of no other.
TEST_F(DayStampTest, AWriteMovesOnlyTheStampOfItsDay) {
    addWindow(at("2026-03-03", 9));
    addWindow(at("2026-03-05", 9));
    const int64_t now = at("2026-03-20", 12);
    const auto before = read(now);
    ASSERT_EQ(before.size(), 7u);
    EXPECT_TRUE(before.at("2026-03-03").hasRows());
    EXPECT_FALSE(before.at("2026-03-04").hasRows());
    EXPECT_EQ(read(now), before);

    struct Write {
        const char* what;
        std::function<void()> write;
    };
    const Write writes[] = {
        {"a new row", [&] { addWindow(at("2026-03-03", 10)); }},
        {"a sample more", [&] { sql("UPDATE events SET samples = samples + 1 WHERE ts = ?", {at("2026-03-03", 9)}); }},
        {"a purge", [&] { sql("DELETE FROM events WHERE ts >= ? AND ts < ?", {at("2026-03-03", 0), at("2026-03-04", 0)}); }},
        {"a change row", [&] { sql("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, '/r', 'a.c', 1)", {at("2026-03-03", 9)}); }},
        {"agent work", [&] { sql("INSERT INTO agent_work (tool, workdir, start_ts, end_ts, last_ts) VALUES ('claude', '/w', ?, ?, ?)",
                                 {at("2026-03-03", 11), at("2026-03-03", 12), at("2026-03-03", 12)}); }},
        {"a places record", [&] { sql("INSERT INTO day_places (date, schema, places_json) VALUES ('2026-03-03', 3, '{}')"); }},
        {"an archive", [&] { sql("INSERT INTO activity_days (date, records_json) VALUES ('2026-03-03', '[]')"); }},
        {"a summary", [&] { sql("INSERT INTO days (date, status, active_minutes) VALUES ('2026-03-03', 'done', 5)"); }},
    };
    auto previous = before;
    for (const Write& write : writes) {
        SCOPED_TRACE(write.what);
        write.write();
        const auto after = read(now);
        for (const auto& [key, stamp] : after) {
            if (key == "2026-03-03") {
                EXPECT_NE(stamp, previous.at(key));
            } else {
                EXPECT_EQ(stamp, previous.at(key)) << key;
            }
        }
        previous = after;
    }
}

// Agent work moves the stamp of every day an interval reaches, whoever writes it; an open
// interval changed in place moves it even where its quarter hour's counters stay.
TEST_F(DayStampTest, AgentWorkMovesTheStampOfEveryDayItReaches) {
    testing::TemporaryDirectory folder;
    database = Database::open(folder / "two.sqlite", std::nullopt);
    std::shared_ptr<Database> other = Database::open(folder / "two.sqlite", std::nullopt);
    AgentWorkStore agents(database, calendar);
    auto at_ = [&](const std::string& day, int hour, int minute) { return Instant(std::chrono::seconds(at(day, hour, minute))); };
    addWindow(at("2026-03-03", 9));
    // Two open intervals of one quarter hour; the second lasts longer.
    agents.begin("claude", "/w", std::string("a"), at_("2026-03-06", 10, 0), true, 1800);
    agents.begin("claude", "/w", std::string("b"), at_("2026-03-06", 10, 1), true, 1800);
    agents.touch("claude", std::string("b"), at_("2026-03-06", 10, 14), 1800);
    const int64_t now = at("2026-03-20", 12);

    struct Write {
        const char* what;
        std::function<void()> write;
        std::set<std::string> moved;
    };
    const Write writes[] = {
        {"an interval across midnight",
         [&] { agents.record(AgentWork(std::nullopt, "codex", "/w", std::string("n"), at("2026-03-03", 23, 40), at("2026-03-04", 0, 30), std::nullopt, 1)); },
         {"2026-03-03", "2026-03-04"}},
        {"another process's interval",
         [&] {
             other->write([&](Connection& db) {
                 db.execute("INSERT INTO agent_work (tool, workdir, start_ts, end_ts, last_ts) VALUES ('claude', '/w', ?, ?, ?)",
                            {at("2026-03-05", 10), at("2026-03-05", 11), at("2026-03-05", 11)});
             });
         },
         {"2026-03-05"}},
        {"another process's change to it",
         [&] {
             other->write([&](Connection& db) {
                 db.execute("UPDATE agent_work SET end_ts = end_ts + 60, last_ts = last_ts + 60 WHERE start_ts = ?", {at("2026-03-05", 10)});
             });
         },
         {"2026-03-05"}},
        {"an open interval given another folder", [&] { agents.begin("claude", "/other", std::string("a"), at_("2026-03-06", 10, 2), false, 1800); },
         {"2026-03-06"}},
        {"an interval cut off a day", [&] { agents.deleteWorkOnDay("2026-03-04"); }, {"2026-03-03", "2026-03-04"}},
    };
    auto previous = read(now);
    for (const Write& write : writes) {
        SCOPED_TRACE(write.what);
        write.write();
        const auto after = read(now);
        for (const auto& [key, stamp] : after) EXPECT_EQ(stamp != previous.at(key), write.moved.contains(key)) << key;
        previous = after;
    }
}

TEST_F(DayStampTest, TodaySettlesAfterItsLatestRowAndItsOpenAgentWork) {
    const int64_t last = at("2026-03-04", 9);
    addWindow(last);
    EXPECT_TRUE(read(last + 60).at("2026-03-04").settling);
    EXPECT_FALSE(read(last + 19 + DayStamp::settleSeconds).at("2026-03-04").settling);
    EXPECT_FALSE(read(last + 60).at("2026-03-03").settling);  // only today moves with the clock

    sql("INSERT INTO agent_work (tool, workdir, start_ts, end_ts, last_ts) VALUES ('claude', '/w', ?, NULL, ?)",
        {last, last + 600});
    EXPECT_TRUE(read(last + 1200).at("2026-03-04").settling);
    EXPECT_FALSE(read(last + 600 + ActivityPeriodInput::openAgentSeconds).at("2026-03-04").settling);
}

}  // namespace
}  // namespace morrowlake
