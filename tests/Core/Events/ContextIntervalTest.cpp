#include "Core/Events/ContextInterval.hpp"

#include <gtest/gtest.h>

#include "Support/EventFixtures.hpp"

using namespace morrowlake;

namespace {

class ContextIntervalTest : public ::testing::Test, protected morrowlake::testing::EventStoreFixture {
protected:
    std::optional<int64_t> write(int64_t start, int64_t lastSeen, std::optional<int64_t> continuing = std::nullopt,
                                 std::string key = "Mic\x1f" "com.x", std::string payload = R"({"p":1})",
                                 std::optional<std::string> split = std::string(R"({"p":"split"})")) {
        return store.recordContextInterval(EventKind::device, "com.x", key, payload, split, start, lastSeen,
                                           continuing);
    }

    struct Span {
        int64_t ts, lastTs, samples;
        std::string payload;
        bool operator==(const Span&) const = default;
    };
    std::vector<Span> spans() {
        return database->read([](Connection& db) {
            std::vector<Span> result;
            db.forEach("SELECT ts, last_ts, samples, payload FROM events ORDER BY id", {}, [&](const Row& row) {
                result.push_back({row.get<int64_t>(0), row.optional<int64_t>(1).value_or(-1),
                                  row.optional<int64_t>(2).value_or(-1), row.optional<std::string>(3).value_or("")});
            });
            return result;
        });
    }
};

}  // namespace

TEST_F(ContextIntervalTest, NewStretchesAreCutAtEachLocalMidnight) {
    struct Case {
        const char* name;
        int64_t start, lastSeen;
        std::vector<int64_t> boundaries;  // row starts, then the last row's end
    };
    const Case cases[] = {
        {"one midnight", at(2024, 5, 6, 22), at(2024, 5, 7, 2, 30), {at(2024, 5, 6, 22), at(2024, 5, 7), at(2024, 5, 7, 2, 30)}},
        {"three days", at(2024, 5, 6, 22), at(2024, 5, 8, 1), {at(2024, 5, 6, 22), at(2024, 5, 7), at(2024, 5, 8), at(2024, 5, 8, 1)}},
        {"23-hour day", at(2024, 3, 30, 22), at(2024, 4, 1, 1), {at(2024, 3, 30, 22), at(2024, 3, 31), at(2024, 4, 1), at(2024, 4, 1, 1)}},
        {"25-hour day", at(2024, 10, 26, 22), at(2024, 10, 28, 1), {at(2024, 10, 26, 22), at(2024, 10, 27), at(2024, 10, 28), at(2024, 10, 28, 1)}},
        {"within one day", at(2024, 5, 6, 9), at(2024, 5, 6, 10), {at(2024, 5, 6, 9), at(2024, 5, 6, 10)}},
        {"zero length", at(2024, 5, 6, 9), at(2024, 5, 6, 9), {at(2024, 5, 6, 9), at(2024, 5, 6, 9)}},
    };
    for (const auto& c : cases) {
        sql("DELETE FROM events");
        std::optional<int64_t> id = write(c.start, c.lastSeen);
        std::vector<Span> expected;
        for (size_t i = 0; i + 1 < c.boundaries.size(); ++i) {
            expected.push_back({c.boundaries[i], c.boundaries[i + 1], 1, i == 0 ? R"({"p":1})" : R"({"p":"split"})"});
        }
        EXPECT_EQ(spans(), expected) << c.name;
        EXPECT_EQ(id, rows().back().id) << c.name;
    }
    // The middle rows of the clock-change days are 23 and 25 hours long.
    EXPECT_EQ(at(2024, 4, 1) - at(2024, 3, 31), 23 * 3600);
    EXPECT_EQ(at(2024, 10, 28) - at(2024, 10, 27), 25 * 3600);
}

TEST_F(ContextIntervalTest, ContinuingExtendsOrClosesAtMidnight) {
    const int64_t start = at(2024, 5, 6, 23);
    auto id = write(start, at(2024, 5, 6, 23, 59));
    EXPECT_EQ(write(start, at(2024, 5, 6, 23, 59), id, "Mic\x1f" "com.x", R"({"p":2})"), id);  // same lastSeen extends
    EXPECT_EQ(spans(), (std::vector<Span>{{start, at(2024, 5, 6, 23, 59), 2, R"({"p":2})"}}));

    auto next = write(start, at(2024, 5, 7, 0, 5), id, "Mic\x1f" "com.x", R"({"p":3})");
    EXPECT_EQ(spans(), (std::vector<Span>{{start, at(2024, 5, 7), 2, R"({"p":2})"},
                                          {at(2024, 5, 7), at(2024, 5, 7, 0, 5), 1, R"({"p":"split"})"}}));
    EXPECT_EQ(next, rows().back().id);
    EXPECT_EQ(write(start, at(2024, 5, 7, 0, 6), next), next);
    EXPECT_EQ(rows().back().samples, 2);

    // lastSeen exactly at the midnight that ends the row's day: closed there, plus a row of length 0.
    sql("DELETE FROM events");
    auto late = write(at(2024, 5, 8, 23), at(2024, 5, 8, 23, 30));
    write(at(2024, 5, 8, 23), at(2024, 5, 9), late, "Mic\x1f" "com.x", R"({"p":1})", std::nullopt);
    EXPECT_EQ(spans(), (std::vector<Span>{{at(2024, 5, 8, 23), at(2024, 5, 9), 1, R"({"p":1})"},
                                          {at(2024, 5, 9), at(2024, 5, 9), 1, R"({"p":1})"}}));
}

TEST_F(ContextIntervalTest, ARowThatDoesNotContinueIsLeftAlone) {
    const int64_t nine = at(2024, 5, 6, 9), ten = at(2024, 5, 6, 10);
    struct Case {
        const char* name;
        const char* setup;  // SQL applied to the stored row first, or nullptr
        int64_t lastSeen;
        std::string key;
        int64_t idOffset;
    };
    const std::string mic = "Mic\x1f" "com.x";
    const Case cases[] = {
        {"older than the stored end", nullptr, ten - 60, mic, 0},
        {"another key", nullptr, ten + 60, "Camera\x1f" "com.x", 0},
        {"a missing id", nullptr, ten + 60, mic, 1000},
        {"a NULL key", "UPDATE events SET key = NULL", ten + 60, mic, 0},
        {"another kind", "UPDATE events SET kind = 'power'", ten + 60, mic, 0},
        {"a foreign kind", "UPDATE events SET kind = 'telemetry'", ten + 60, mic, 0},
    };
    for (const auto& c : cases) {
        sql("DELETE FROM events");
        auto id = write(nine, ten);
        if (c.setup) sql(c.setup);
        const Span before = spans().at(0);
        auto second = write(nine, c.lastSeen, *id + c.idOffset, c.key);
        ASSERT_EQ(spans().size(), 2u) << c.name;
        EXPECT_EQ(spans().at(0), before) << c.name;
        EXPECT_EQ(spans().at(1), (Span{nine, c.lastSeen, 1, R"({"p":1})"})) << c.name;
        EXPECT_EQ(second, *id + 1) << c.name;
    }
}

TEST_F(ContextIntervalTest, NothingOrADroppedRowGivesNone) {
    EXPECT_EQ(write(at(2024, 5, 6, 10), at(2024, 5, 6, 9)), std::nullopt);
    EXPECT_TRUE(rows().empty());

    // The first day's row lies in cleared history; the chain still goes on.
    eraseHistory(at(2024, 5, 6), at(2024, 5, 7));
    auto id = write(at(2024, 5, 6, 22), at(2024, 5, 7, 1));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].ts, at(2024, 5, 7));
    EXPECT_EQ(id, rows()[0].id);
    EXPECT_EQ(write(at(2024, 5, 6, 20), at(2024, 5, 6, 21)), std::nullopt);
}

TEST_F(ContextIntervalTest, EndOfLocalDayIsTheNextMidnight) {
    EXPECT_EQ(ContextInterval::endOfLocalDay(at(2024, 3, 31, 1), calendar), at(2024, 4, 1));
    EXPECT_EQ(ContextInterval::endOfLocalDay(at(2024, 3, 31), calendar), at(2024, 4, 1));
    EXPECT_EQ(ContextInterval::endOfLocalDay(at(2024, 10, 27, 23, 59, 59), calendar), at(2024, 10, 28));
}
