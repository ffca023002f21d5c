#include "Core/Days/ThreadRegistry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Days/DayRecordError.hpp"
#include "Core/Days/DayStore.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using Strings = std::vector<std::string>;

class ThreadRegistryTest : public ::testing::Test {
protected:
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(1'700'000'000)));
    ThreadRegistry registry{database, clock};
    DayStore days{database, clock};

    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    void addThread(const std::string& id, const std::string& name, std::optional<std::string> first,
                   std::optional<std::string> last, const std::string& status = "active") {
        sql("INSERT INTO threads (id, name, summary, first_active, last_active, status, created_at) "
            "VALUES (?, ?, 'old summary', ?, ?, ?, 1)",
            {id, name, first, last, status});
    }
    // Every row of every table the merge touches, as text, for before-and-after comparisons.
    std::string snapshot() {
        return database->read([](Connection& db) {
            std::string out;
            for (const char* table : {"threads", "thread_aliases", "thread_days", "days"}) {
                out += std::string(table) + ":\n";
                for (const Row& row : db.rows(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2")) {
                    for (size_t i = 0; i < row.size(); ++i) {
                        const DatabaseValue& value = row[i];
                        if (const int64_t* integer = value.integerIf()) {
                            out += std::to_string(*integer);
                        } else if (const std::string* text = value.textIf()) {
                            out += "'" + *text + "'";
                        } else {
                            out += value.typeName();
                        }
                        out += "|";
                    }
                    out += "\n";
                }
            }
            return out;
        });
    }
    static ThreadEntry entry(std::optional<std::string> id, const std::string& name,
                             ThreadStatus status = ThreadStatus::active, int64_t intensity = 2,
                             Strings evidence = {"a quote"}) {
        return ThreadEntry{std::move(id), name, name + " summary", intensity, std::move(evidence), status};
    }
    static Instant noonOn(const std::string& dayKey) {
        const Calendar calendar = Calendar::current();
        return *calendar.date(std::stoi(dayKey.substr(0, 4)), std::stoi(dayKey.substr(5, 2)),
                              std::stoi(dayKey.substr(8, 2)), 12);
    }
};

bool isThreadID(const std::string& id) {
    return id.size() == 8 && id.find_first_not_of(ThreadRegistry::idAlphabet) == std::string::npos;
}

TEST_F(ThreadRegistryTest, EntryMatchedByIDTakesTheNewNameAndKeepsTheOldAsAlias) {
    addThread("abcd2345", "Docs", "2024-05-01", "2024-05-01");
    const auto result = registry.merge(DayDigest{{entry("abcd2345", "Documentation", ThreadStatus::done)}, "n"},
                                       "2024-05-02");

    EXPECT_EQ(result.linkedIDs, Strings{"abcd2345"});
    EXPECT_TRUE(result.createdIDs.empty());
    EXPECT_EQ(result.renames, (std::vector<ThreadRegistry::Rename>{{"abcd2345", "Docs", "Documentation"}}));
    const ThreadRecord thread = *registry.thread("abcd2345");
    EXPECT_EQ(thread.name, "Documentation");
    EXPECT_EQ(thread.summary, "Documentation summary");
    EXPECT_EQ(thread.status, ThreadStatus::done);
    EXPECT_EQ(thread.createdAt, 1);
    EXPECT_EQ(registry.aliases("abcd2345"), Strings{"Docs"});
    EXPECT_EQ(database->read([](Connection& db) {
                  return db.value<std::string>("SELECT since FROM thread_aliases WHERE name = 'Docs'");
              }),
              "2024-05-02");
}

TEST_F(ThreadRegistryTest, UnmatchedIDsAreDroppedAndEmptyIDsMatchByName) {
    addThread("abcd2345", "Docs", "2024-05-01", "2024-05-01");
    const auto result = registry.merge(
        DayDigest{{entry("zzzzzzzz", "Brand new"), entry("", "Docs"), entry(std::nullopt, "Other new")}, ""},
        "2024-05-02");

    ASSERT_EQ(result.createdIDs.size(), 2u);
    for (const std::string& id : result.createdIDs) EXPECT_TRUE(isThreadID(id)) << id;
    EXPECT_NE(result.createdIDs[0], "zzzzzzzz");
    EXPECT_FALSE(registry.thread("zzzzzzzz"));
    EXPECT_EQ(result.linkedIDs, Strings{"abcd2345"});
    EXPECT_TRUE(result.renames.empty());
    EXPECT_EQ(result.digest.threads[0].threadID, result.createdIDs[0]);
    EXPECT_EQ(result.digest.threads[1].threadID, "abcd2345");
    EXPECT_EQ(result.digest.threads[2].threadID, result.createdIDs[1]);

    const ThreadRecord created = *registry.thread(result.createdIDs[0]);
    EXPECT_EQ(created, (ThreadRecord{result.createdIDs[0], "Brand new", "Brand new summary", "2024-05-02",
                                     "2024-05-02", ThreadStatus::active, 1'700'000'000}));
}

TEST_F(ThreadRegistryTest, FormerNameMatchesAndCurrentNameWins) {
    addThread("abcd2345", "Docs", "2024-05-01", "2024-05-01");
    registry.merge(DayDigest{{entry("abcd2345", "Documentation")}, ""}, "2024-05-02");
    // Back to the former name: the current one becomes an alias too, the old row stays.
    auto result = registry.merge(DayDigest{{entry(std::nullopt, "Docs")}, ""}, "2024-05-03");
    EXPECT_EQ(result.linkedIDs, Strings{"abcd2345"});
    EXPECT_EQ(result.renames, (std::vector<ThreadRegistry::Rename>{{"abcd2345", "Documentation", "Docs"}}));
    EXPECT_EQ(registry.thread("abcd2345")->name, "Docs");
    EXPECT_EQ(registry.aliases("abcd2345"), (Strings{"Docs", "Documentation"}));

    // Renaming away from "Docs" again leaves its alias row's day as it was.
    registry.merge(DayDigest{{entry("abcd2345", "Documentation")}, ""}, "2024-05-04");
    EXPECT_EQ(database->read([](Connection& db) {
                  return db.value<std::string>("SELECT since FROM thread_aliases WHERE name = 'Docs'");
              }),
              "2024-05-02");

    // A thread currently named as another's former name wins over the alias.
    addThread("name2222", "Docs", "2024-05-01", "2024-05-01");
    result = registry.merge(DayDigest{{entry(std::nullopt, "Docs")}, ""}, "2024-05-05");
    EXPECT_EQ(result.linkedIDs, Strings{"name2222"});
    EXPECT_TRUE(result.renames.empty());
}

TEST_F(ThreadRegistryTest, AliasOfAGoneThreadMatchesNothing) {
    sql("INSERT INTO thread_aliases (thread_id, name, since) VALUES ('gone2345', 'Old', '2024-01-01')");
    const auto result = registry.merge(DayDigest{{entry(std::nullopt, "Old")}, ""}, "2024-05-02");
    ASSERT_EQ(result.createdIDs.size(), 1u);
    EXPECT_NE(result.createdIDs[0], "gone2345");
    EXPECT_TRUE(result.linkedIDs.empty());
}

TEST_F(ThreadRegistryTest, TwoEntriesWithOneNewNameShareTheThread) {
    const auto result = registry.merge(
        DayDigest{{entry(std::nullopt, "Same", ThreadStatus::active, 1, {"first"}),
                   entry(std::nullopt, "Same", ThreadStatus::paused, 3, {"second"})},
                  ""},
        "2024-05-02");
    ASSERT_EQ(result.createdIDs.size(), 1u);
    EXPECT_EQ(result.linkedIDs, result.createdIDs);
    EXPECT_EQ(result.digest.threads[0].threadID, result.createdIDs[0]);
    EXPECT_EQ(result.digest.threads[1].threadID, result.createdIDs[0]);
    EXPECT_EQ(registry.threadDays("2024-05-02"),
              (std::vector<ThreadDay>{{result.createdIDs[0], "2024-05-02", 3, "Same summary", {"second"}}}));
    EXPECT_EQ(registry.thread(result.createdIDs[0])->status, ThreadStatus::paused);
}

TEST_F(ThreadRegistryTest, ActiveDaysOnlyWiden) {
    addThread("abcd2345", "Docs", "2024-05-05", "2024-05-09");
    registry.merge(DayDigest{{entry("abcd2345", "Docs")}, ""}, "2024-05-03");
    EXPECT_EQ(registry.thread("abcd2345")->firstActive, "2024-05-03");
    EXPECT_EQ(registry.thread("abcd2345")->lastActive, "2024-05-09");
    registry.merge(DayDigest{{entry("abcd2345", "Docs")}, ""}, "2024-05-12");
    EXPECT_EQ(registry.thread("abcd2345")->firstActive, "2024-05-03");
    EXPECT_EQ(registry.thread("abcd2345")->lastActive, "2024-05-12");

    // A thread without days takes the merged day for both.
    addThread("never234", "Never", std::nullopt, std::nullopt);
    registry.merge(DayDigest{{entry("never234", "Never")}, ""}, "2024-05-07");
    EXPECT_EQ(registry.thread("never234")->firstActive, "2024-05-07");
    EXPECT_EQ(registry.thread("never234")->lastActive, "2024-05-07");
}

TEST_F(ThreadRegistryTest, RemergingADayReplacesItsRowsOnly) {
    const auto first = registry.merge(
        DayDigest{{entry(std::nullopt, "One"), entry(std::nullopt, "Two")}, ""}, "2024-05-02");
    registry.merge(DayDigest{{entry(std::nullopt, "Two")}, ""}, "2024-05-03");
    registry.merge(DayDigest{{entry(std::nullopt, "Two")}, ""}, "2024-05-02");

    const std::string one = first.createdIDs[0], two = first.createdIDs[1];
    EXPECT_EQ(registry.threadDays("2024-05-02").size(), 1u);
    EXPECT_EQ(registry.threadDays("2024-05-02")[0].threadID, two);
    EXPECT_EQ(registry.threadDaysOf(two).size(), 2u);
    EXPECT_TRUE(registry.threadDaysOf(one).empty());
    // The thread no longer named keeps its row and range.
    EXPECT_EQ(registry.thread(one)->lastActive, "2024-05-02");
    EXPECT_EQ(registry.threadDayCount(), 2);
    EXPECT_EQ(registry.threadDayCounts(), (std::map<std::string, int64_t>{{two, 2}}));

    // An empty digest still clears the day and writes its row.
    registry.merge(DayDigest{{}, "quiet"}, "2024-05-03");
    EXPECT_TRUE(registry.threadDays("2024-05-03").empty());
    EXPECT_EQ(days.day("2024-05-03")->dayNote, "quiet");
    EXPECT_EQ(days.day("2024-05-03")->digest(), (DayDigest{{}, "quiet"}));
}

TEST_F(ThreadRegistryTest, EvidenceIsCutToCharactersInTheDayRowOnly) {
    // "é" as e and a combining accent: one character, three bytes.
    std::string long161, whole160;
    for (int i = 0; i < 161; ++i) long161 += "e\xCC\x81";
    for (int i = 0; i < 160; ++i) whole160 += "a/";
    whole160.resize(160);
    const auto result = registry.merge(
        DayDigest{{entry(std::nullopt, "Quotes", ThreadStatus::active, 9, {long161, whole160})}, ""}, "2024-05-02");

    const ThreadDay day = registry.threadDays("2024-05-02").at(0);
    EXPECT_EQ(day.evidence, (Strings{long161.substr(0, 160 * 3), whole160}));
    EXPECT_EQ(day.intensity, 9);
    const std::string stored = *database->read([](Connection& db) {
        return db.value<std::string>("SELECT evidence_json FROM thread_days");
    });
    EXPECT_NE(stored.find("a/a/"), std::string::npos) << stored;

    const DayDigest inDays = *days.day("2024-05-02")->digest();
    EXPECT_EQ(inDays.threads.at(0).evidence, (Strings{long161, whole160}));
    EXPECT_EQ(inDays, result.digest);
    EXPECT_EQ(*days.day("2024-05-02")->digestJSON, result.digest.jsonString());
}

TEST_F(ThreadRegistryTest, DayRowKeepsItsStatusAndAttempts) {
    days.markDone("2024-05-02", DayDigest::empty(), "model", 30, std::nullopt);
    const DayRecord before = *days.day("2024-05-02");
    clock->advance(std::chrono::seconds(60));
    registry.merge(DayDigest{{entry(std::nullopt, "T")}, "new note"}, "2024-05-02");
    const DayRecord after = *days.day("2024-05-02");
    EXPECT_EQ(after.status, DayStatus::done);
    EXPECT_EQ(after.attempts, before.attempts);
    EXPECT_EQ(after.createdAt, before.createdAt);
    EXPECT_EQ(after.model, "model");
    EXPECT_EQ(after.activeMinutes, 30);
    EXPECT_EQ(after.dayNote, "new note");
    EXPECT_EQ(after.updatedAt, 1'700'000'060);
    EXPECT_EQ(after.digest()->threads.at(0).name, "T");

    registry.merge(DayDigest{{}, "fresh"}, "2024-05-03");
    const DayRecord fresh = *days.day("2024-05-03");
    EXPECT_EQ(fresh.status, DayStatus::pending);
    EXPECT_EQ(fresh.attempts, 0);
    EXPECT_EQ(fresh.createdAt, 1'700'000'060);
}

TEST_F(ThreadRegistryTest, AFailingEntryLeavesEveryTableAsItWas) {
    const auto first = registry.merge(
        DayDigest{{entry(std::nullopt, "One"), entry(std::nullopt, "Two")}, "before"}, "2024-05-02");
    addThread("abcd2345", "Docs", "2024-05-01", "2024-05-01");
    sql("CREATE TRIGGER refuse BEFORE INSERT ON thread_days WHEN NEW.summary = 'Boom summary' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::string before = snapshot();

    EXPECT_THROW(registry.merge(DayDigest{{entry("abcd2345", "Renamed"), entry(std::nullopt, "Created"),
                                           entry(std::nullopt, "Boom")},
                                          "after"},
                                "2024-05-02"),
                 DatabaseError);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(registry.threadDays("2024-05-02").size(), first.createdIDs.size());
}

TEST_F(ThreadRegistryTest, NonDayKeysAreRefusedBeforeAnyWrite) {
    const std::string before = snapshot();
    for (const char* key : {"2024-02-30", "2024-2-3", "", "2024-05-02x"}) {
        EXPECT_THROW(registry.merge(DayDigest{{entry(std::nullopt, "T")}, ""}, key), DayRecordError) << key;
        EXPECT_THROW(registry.seed({ThreadContext{"id", "n", "s"}}, key), DayRecordError) << key;
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ThreadRegistryTest, IDsFallBackToATimeSuffixWhenEveryDrawIsTaken) {
    // A source that always gives the same bytes: the first id is free, then every draw is taken.
    ThreadRegistry fixed(database, clock, [](std::span<uint8_t> bytes) {
        for (uint8_t& byte : bytes) byte = 0x25;  // 0x25 & 31 = 5: "f"
    });
    const auto first = fixed.merge(DayDigest{{entry(std::nullopt, "A")}, ""}, "2024-05-02");
    EXPECT_EQ(first.createdIDs, Strings{"ffffffff"});
    const auto second = fixed.merge(DayDigest{{entry(std::nullopt, "B")}, ""}, "2024-05-02");
    ASSERT_EQ(second.createdIDs.size(), 1u);
    const std::string id = second.createdIDs[0];
    EXPECT_EQ(id.substr(0, 8), "ffffffff");
    EXPECT_TRUE(id.size() == 9 || id.size() == 10) << id;
    EXPECT_LT(std::stoi(id.substr(8)), 97);
    EXPECT_EQ(fixed.thread(id)->name, "B");
}

TEST_F(ThreadRegistryTest, RandomIDsUseTheWholeAlphabet) {
    std::set<char> seen;
    for (int i = 0; i < 40; ++i) {
        const auto result = registry.merge(DayDigest{{entry(std::nullopt, "T" + std::to_string(i))}, ""},
                                           "2024-05-02");
        ASSERT_TRUE(isThreadID(result.createdIDs.at(0)));
        seen.insert(result.createdIDs[0].begin(), result.createdIDs[0].end());
    }
    // 320 uniform draws leave a given one of 32 characters out with odds of about 3e-5.
    EXPECT_GE(seen.size(), 28u);
}

TEST_F(ThreadRegistryTest, QuietActiveThreadsArePaused) {
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    addThread("b5", "Quiet", "2024-05-01", "2024-05-05");
    addThread("a6", "Recent", "2024-05-01", "2024-05-06");
    addThread("c0", "Done", "2023-01-01", "2023-01-02", "done");
    addThread("a0", "Never", std::nullopt, std::nullopt);
    addThread("a1", "Old", "2024-01-01", "2024-04-01");

    EXPECT_EQ(registry.markPaused(noonOn("2024-05-20"), 14), (Strings{"a0", "a1", "b5"}));
    EXPECT_EQ(registry.thread("b5")->status, ThreadStatus::paused);
    EXPECT_EQ(registry.thread("a0")->status, ThreadStatus::paused);
    EXPECT_EQ(registry.thread("a6")->status, ThreadStatus::active);
    EXPECT_EQ(registry.thread("c0")->status, ThreadStatus::done);
    EXPECT_TRUE(registry.markPaused(noonOn("2024-05-20"), 14).empty());
    // Just after midnight in Berlin it is already the 20th, though still the 19th in UTC.
    addThread("d6", "Edge", "2024-05-06", "2024-05-05");
    const Instant earlyMorning = *Calendar::current().date(2024, 5, 20, 0, 30);
    EXPECT_EQ(registry.markPaused(earlyMorning, 14), Strings{"d6"});
}

TEST_F(ThreadRegistryTest, FortyThousandQuietThreadsPauseInOneCall) {
    database->write([](Connection& db) {
        for (int i = 0; i < 40'000; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "q%07d", i);
            db.execute("INSERT INTO threads (id, name, status, last_active) VALUES (?, 'q', 'active', '2020-01-01')",
                       {std::string(id)});
        }
    });
    const Strings paused = registry.markPaused(Instant(std::chrono::seconds(1'716'200'000)), 14);
    ASSERT_EQ(paused.size(), 40'000u);
    EXPECT_EQ(paused.front(), "q0000000");
    EXPECT_EQ(paused.back(), "q0039999");
    EXPECT_TRUE(std::is_sorted(paused.begin(), paused.end()));
    EXPECT_EQ(database->read([](Connection& db) {
                  return db.value<int64_t>("SELECT COUNT(*) FROM threads WHERE status = 'paused'");
              }),
              40'000);
}

TEST_F(ThreadRegistryTest, SeedCreatesOrRenamesWithoutAliases) {
    const std::string before = snapshot();
    registry.seed({}, "2024-05-02");
    registry.seed({}, "not a day");
    EXPECT_EQ(snapshot(), before);

    addThread("abcd2345", "Docs", "2024-05-01", "2024-05-09", "done");
    clock->advance(std::chrono::seconds(5));
    registry.seed({ThreadContext{"abcd2345", "Documentation", "seeded"}, ThreadContext{"new22222", "New", ""}},
                  "2024-05-03");
    EXPECT_EQ(*registry.thread("abcd2345"), (ThreadRecord{"abcd2345", "Documentation", "seeded", "2024-05-01",
                                                          "2024-05-03", ThreadStatus::done, 1}));
    EXPECT_EQ(*registry.thread("new22222"), (ThreadRecord{"new22222", "New", "", "2024-05-03", "2024-05-03",
                                                          ThreadStatus::active, 1'700'000'005}));
    EXPECT_TRUE(registry.aliases("abcd2345").empty());
}

TEST_F(ThreadRegistryTest, ActiveContextListsRecentThreadsOfEveryStatus) {
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    addThread("b1", "B", "2024-05-01", "2024-05-13", "done");
    addThread("a1", "A", "2024-05-01", "2024-05-13", "paused");
    addThread("c1", "C", "2024-05-01", "2024-05-20");
    addThread("d1", "D", "2024-05-01", "2024-05-12");
    addThread("e1", "E", std::nullopt, std::nullopt);
    sql("UPDATE threads SET summary = NULL WHERE id = 'c1'");

    EXPECT_EQ(registry.activeContext(noonOn("2024-05-20"), 7),
              (std::vector<ThreadContext>{{"c1", "C", ""}, {"a1", "A", "old summary"}, {"b1", "B", "old summary"}}));
}

TEST_F(ThreadRegistryTest, ReadersDecodeRowsLeniently) {
    sql("INSERT INTO threads (id, name, status) VALUES ('x1', 'X', 'archived')");
    sql("INSERT INTO threads (id, name, status, last_active) VALUES ('x2', 'Y', 'paused', '2024-05-01')");
    sql("INSERT INTO threads (id, name, status, last_active) VALUES ('x0', 'Z', 'done', '2024-05-01')");
    EXPECT_EQ(*registry.thread("x1"),
              (ThreadRecord{"x1", "X", std::nullopt, std::nullopt, std::nullopt, ThreadStatus::active, std::nullopt}));
    EXPECT_FALSE(registry.thread("missing"));
    Strings order;
    for (const ThreadRecord& record : registry.allThreads()) order.push_back(record.id);
    EXPECT_EQ(order, (Strings{"x0", "x2", "x1"}));

    struct Case {
        const char* evidence;  // SQL literal
        Strings expected;
    };
    const std::vector<Case> cases = {
        {"NULL", {}},
        {"'not json'", {}},
        {"'{\"a\":1}'", {}},
        {"'[\"a\", 1, null, \"b\", [\"c\"]]'", {"a", "b"}},
        {"'[\"a\\/b\", \"c/d\"]'", {"a/b", "c/d"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string date = "2024-05-0" + std::to_string(i + 1);
        sql("INSERT INTO thread_days (thread_id, date, intensity, summary, evidence_json) VALUES ('gone', ?, NULL, "
            "NULL, " + std::string(cases[i].evidence) + ")",
            {date});
        EXPECT_EQ(registry.threadDays(date), (std::vector<ThreadDay>{{"gone", date, 0, "", cases[i].expected}}))
            << cases[i].evidence;
    }
}

TEST_F(ThreadRegistryTest, ThreadDayRangesIncludeBothEnds) {
    for (const char* date : {"2024-05-01", "2024-05-02", "2024-05-03", "2024-05-04"}) {
        for (const char* id : {"b", "a"}) {
            sql("INSERT INTO thread_days (thread_id, date, intensity, summary, evidence_json) "
                "VALUES (?, ?, 1, 's', '[]')",
                {id, date});
        }
    }
    Strings seen;
    for (const ThreadDay& day : registry.threadDays("2024-05-02", "2024-05-03")) seen.push_back(day.date + day.threadID);
    EXPECT_EQ(seen, (Strings{"2024-05-02a", "2024-05-02b", "2024-05-03a", "2024-05-03b"}));
    EXPECT_TRUE(registry.threadDays("2024-05-03", "2024-05-02").empty());
    EXPECT_EQ(registry.threadDaysOf("a").front().date, "2024-05-01");
    EXPECT_EQ(registry.threadDayCounts(), (std::map<std::string, int64_t>{{"a", 4}, {"b", 4}}));
    EXPECT_EQ(registry.threadDayCount(), 8);
}

}  // namespace
}  // namespace morrowlake
