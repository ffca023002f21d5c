#include "Core/Days/DayDigest.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Days/DayRecordError.hpp"

namespace morrowlake {
namespace {

ThreadEntry entry(std::optional<std::string> id, int64_t intensity = 2) {
    return ThreadEntry{std::move(id), "Release notes", "Drafted the notes", intensity, {"wrote docs/notes.md"},
                       ThreadStatus::active};
}

TEST(DayDigestTest, TheEmptyDigest) {
    EXPECT_EQ(DayDigest::fromJSON("{\"threads\":[],\"day_note\":\"\"}"), DayDigest::empty());
    EXPECT_EQ(DayDigest::empty().jsonString(), "{\"day_note\":\"\",\"threads\":[]}");
}

TEST(DayDigestTest, EntriesEncodeWithSortedKeysAndNoNullID) {
    const DayDigest digest{{entry("t-1"), entry(std::nullopt)}, "A day of docs/ and tests"};
    EXPECT_EQ(digest.jsonString(),
              "{\"day_note\":\"A day of docs/ and tests\",\"threads\":["
              "{\"evidence\":[\"wrote docs/notes.md\"],\"intensity\":2,\"name\":\"Release notes\",\"status\":\"active\","
              "\"summary\":\"Drafted the notes\",\"thread_id\":\"t-1\"},"
              "{\"evidence\":[\"wrote docs/notes.md\"],\"intensity\":2,\"name\":\"Release notes\",\"status\":\"active\","
              "\"summary\":\"Drafted the notes\"}]}");
    EXPECT_EQ(DayDigest::fromJSON(digest.jsonString()), digest);

    // A null id reads as none and is written back without the key; other key orders come back sorted.
    const DayDigest reordered = DayDigest::fromJSON(
        "{\"threads\":[{\"thread_id\":null,\"status\":\"paused\",\"summary\":\"s\",\"name\":\"n/x\",\"intensity\":-1,"
        "\"evidence\":[],\"extra\":1}],\"day_note\":\"note\"}");
    ASSERT_EQ(reordered.threads.size(), 1u);
    EXPECT_FALSE(reordered.threads[0].threadID);
    EXPECT_EQ(reordered.threads[0].status, ThreadStatus::paused);
    EXPECT_EQ(reordered.jsonString(),
              "{\"day_note\":\"note\",\"threads\":[{\"evidence\":[],\"intensity\":-1,\"name\":\"n/x\",\"status\":"
              "\"paused\",\"summary\":\"s\"}]}");
}

TEST(DayDigestTest, ValuesAreCarriedThroughWhole) {
    const std::string quote(500, 'q');
    DayDigest digest{{entry("t", 7)}, ""};
    digest.threads[0].evidence = {quote};
    const DayDigest back = DayDigest::fromJSON(digest.jsonString());
    EXPECT_EQ(back.threads[0].intensity, 7);
    EXPECT_EQ(back.threads[0].evidence.front(), quote);
}

TEST(DayDigestTest, StrictDecoding) {
    const std::string good = R"({"evidence":[],"intensity":1,"name":"n","status":"done","summary":"s"})";
    auto with = [&](const std::string& threads, const std::string& rest = R"(,"day_note":"")") {
        return "{\"threads\":" + threads + rest + "}";
    };
    const std::string cases[] = {
        "nope",
        with("[" + good + "]", ""),                     // no note
        with("[" + good + "]", R"(,"day_note":null)"),  // null note
        with("{}"),                                     // threads not a list
        with(R"([{"evidence":[],"intensity":"1","name":"n","status":"done","summary":"s"}])"),
        with(R"([{"evidence":[],"intensity":1.5,"name":"n","status":"done","summary":"s"}])"),
        with(R"([{"evidence":[3],"intensity":1,"name":"n","status":"done","summary":"s"}])"),
        with(R"([{"evidence":[],"intensity":1,"name":"n","status":"Active","summary":"s"}])"),
        with(R"([{"evidence":[],"intensity":1,"name":"n","status":"archived","summary":"s"}])"),
        with(R"([{"evidence":[],"intensity":1,"status":"done","summary":"s"}])"),
        with(R"([{"evidence":[],"intensity":1,"name":"n","status":"done","summary":"s","thread_id":4}])"),
        with(R"([{"intensity":1,"name":"n","status":"done","summary":"s"}])"),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DayDigest::fromJSON(text), DayRecordError);
    }
    EXPECT_NO_THROW(DayDigest::fromJSON(with("[" + good + "]")));
}

TEST(DayDigestTest, Statuses) {
    EXPECT_EQ(ThreadStatus::fromRawValue("active"), ThreadStatus::active);
    EXPECT_FALSE(ThreadStatus::fromRawValue("Active"));
    EXPECT_FALSE(DayStatus::fromRawValue("archived"));
    std::vector<std::string> words;
    for (DayStatus status : DayStatus::allCases()) words.emplace_back(status.rawValue());
    for (ThreadStatus status : ThreadStatus::allCases()) words.emplace_back(status.rawValue());
    EXPECT_EQ(words, (std::vector<std::string>{"pending", "done", "failed", "active", "paused", "done"}));
}

TEST(DayDigestTest, ThreadRecordsUseTheirFieldNames) {
    const ThreadRecord record{"t-1", "Release", std::nullopt, "2024-05-01", std::nullopt, ThreadStatus::done, 1'700'000'000};
    const nlohmann::json json = record;
    EXPECT_EQ(json.dump(), R"({"createdAt":1700000000,"firstActive":"2024-05-01","id":"t-1","name":"Release","status":"done"})");
    EXPECT_EQ(json.get<ThreadRecord>(), record);
    const ThreadRecord minimal =
        nlohmann::json::parse(R"({"id":"a","name":"b","status":"paused","summary":null,"createdAt":null})").get<ThreadRecord>();
    EXPECT_EQ(minimal, (ThreadRecord{"a", "b", std::nullopt, std::nullopt, std::nullopt, ThreadStatus::paused, std::nullopt}));
    EXPECT_THROW(nlohmann::json::parse(R"({"id":"a","name":"b"})").get<ThreadRecord>(), DayRecordError);

    const ThreadDay day{"t-1", "2024-05-01", 3, "Drafted", {"a", "b"}};
    EXPECT_EQ(nlohmann::json(day).dump(),
              R"({"date":"2024-05-01","evidence":["a","b"],"intensity":3,"summary":"Drafted","threadID":"t-1"})");
    EXPECT_EQ(nlohmann::json(day).get<ThreadDay>(), day);
    EXPECT_THROW(nlohmann::json::parse(R"({"threadID":"t","date":"d","intensity":1,"summary":"s"})").get<ThreadDay>(),
                 DayRecordError);

    const ThreadContext context{"t-1", "Release", "Notes"};
    EXPECT_EQ(nlohmann::json(context).get<ThreadContext>(), context);
    EXPECT_THROW(nlohmann::json::parse(R"({"id":"t","name":"n"})").get<ThreadContext>(), DayRecordError);
}

}  // namespace
}  // namespace morrowlake
