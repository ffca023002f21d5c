#include "Core/Days/WeekRollup.hpp"

#include <gtest/gtest.h>

#include "Core/Days/DayRecordError.hpp"

namespace morrowlake {
namespace {

TEST(WeekRollupTest, TheEmptyRollupDecodesFromEmptyValuesAndEncodesWithSortedKeys) {
    EXPECT_EQ(WeekRollup::fromJSON(R"({"headline":"","threads":[],"note":""})"), WeekRollup::empty);
    EXPECT_EQ(WeekRollup::empty.jsonString(), R"({"headline":"","note":"","threads":[]})");
    EXPECT_EQ(WeekRollup::empty, WeekRollup("", {}, ""));
}

TEST(WeekRollupTest, AThreadEncodesItsKeysSortedAndItsDaysAsAnInteger) {
    const WeekRollup rollup("Shipping a/b tests", {WeekThread("t-1", "Docs", 3, "Wrote the guide")}, "calm week");
    EXPECT_EQ(rollup.jsonString(),
              R"({"headline":"Shipping a/b tests","note":"calm week","threads":[{"days":3,"name":"Docs",)"
              R"("summary":"Wrote the guide","thread_id":"t-1"}]})");
    EXPECT_EQ(WeekRollup::fromJSON(rollup.jsonString()), rollup);
}

TEST(WeekRollupTest, OtherKeyOrdersReencodeSortedWithTheThreadsInOrderAndExtraKeysDropped) {
    const std::string text =
        R"({"threads":[{"summary":"s2","thread_id":"b","days":0,"name":"Second","extra":1},)"
        R"({"name":"First","days":-2,"thread_id":"a","summary":"s1"}],"note":"n","extra":{"x":1},"headline":"h"})";
    const WeekRollup rollup = WeekRollup::fromJSON(text);
    // Zero and negative day counts and any order of ids are carried through.
    EXPECT_EQ(rollup, WeekRollup("h", {WeekThread("b", "Second", 0, "s2"), WeekThread("a", "First", -2, "s1")}, "n"));
    EXPECT_EQ(rollup.jsonString(),
              R"({"headline":"h","note":"n","threads":[{"days":0,"name":"Second","summary":"s2","thread_id":"b"},)"
              R"({"days":-2,"name":"First","summary":"s1","thread_id":"a"}]})");
}

TEST(WeekRollupTest, MissingNullOrMistypedValuesFailToDecode) {
    const std::string thread = R"("thread_id":"a","name":"n","summary":"s")";
    const std::vector<std::string> broken{
        "not json",
        "[]",
        R"({"headline":"","threads":[]})",                        // no note
        R"({"headline":"","threads":[],"note":null})",            // null note
        R"({"headline":1,"threads":[],"note":""})",               // number for the headline
        R"({"headline":"","threads":{},"note":""})",              // object for the threads
        R"({"headline":"","threads":[{"thread_id":"a","name":"n","days":1}],"note":""})",  // no summary
        R"({"headline":"","threads":[{"threadID":"a","name":"n","days":1,"summary":"s"}],"note":""})",
        R"({"headline":"","threads":[{)" + thread + R"(,"days":"3"}],"note":""})",
        // Days must be a whole number within 64 bits, never cut or wrapped.
        R"({"headline":"","threads":[{)" + thread + R"(,"days":3.5}],"note":""})",
        R"({"headline":"","threads":[{)" + thread + R"(,"days":9223372036854775808}],"note":""})",
        R"({"headline":"","threads":[{)" + thread + R"(,"days":1e300}],"note":""})",
        R"({"headline":"","threads":[{)" + thread + R"(,"days":null}],"note":""})",
    };
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        EXPECT_THROW(WeekRollup::fromJSON(text), DayRecordError);
    }
    const WeekRollup largest =
        WeekRollup::fromJSON(R"({"headline":"","threads":[{)" + thread + R"(,"days":9223372036854775807}],"note":""})");
    EXPECT_EQ(largest.threads.at(0).days, INT64_MAX);
    EXPECT_EQ(WeekRollup::fromJSON(R"({"headline":"","threads":[{)" + thread + R"(,"days":-9223372036854775808}],"note":""})")
                  .threads.at(0)
                  .days,
              INT64_MIN);
}

TEST(WeekRollupTest, CodingKeysMatchTheirTextExactly) {
    using Key = WeekThread::CodingKeys;
    std::vector<std::string> texts;
    for (Key key : Key::allCases()) texts.emplace_back(key.stringValue());
    EXPECT_EQ(texts, (std::vector<std::string>{"thread_id", "name", "days", "summary"}));
    EXPECT_EQ(Key::fromStringValue("days"), Key(Key::days));
    EXPECT_EQ(Key::fromStringValue("Days"), std::nullopt);
    EXPECT_EQ(Key::fromStringValue("threadID"), std::nullopt);
}

TEST(WeekRollupTest, NonASCIITextIsWrittenAsUTF8) {
    const WeekRollup rollup("Grüße – 週", {}, "");
    EXPECT_EQ(rollup.jsonString(), "{\"headline\":\"Grüße – 週\",\"note\":\"\",\"threads\":[]}");
}

}  // namespace
}  // namespace morrowlake
