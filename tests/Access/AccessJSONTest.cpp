#include "Access/AccessJSON.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Access/AccessEvent.hpp"

namespace morrowlake {
namespace {

TEST(AccessJSONTest, SnakeCaseSplitsWordsAsTheRuleSays) {
    const std::pair<const char*, const char*> cases[] = {
        {"schemaVersion", "schema_version"},
        {"activeMinutesByHour", "active_minutes_by_hour"},
        {"bundleID", "bundle_id"},
        {"isoWeek", "iso_week"},
        {"lastTs", "last_ts"},
        {"isLive", "is_live"},
        {"sessionID", "session_id"},
        {"nextCursor", "next_cursor"},
        // The last capital of a run that a lower-case letter follows starts a word.
        {"URLString", "url_string"},
        {"topURLs", "top_ur_ls"},
        {"id", "id"},
        {"ID", "id"},
        {"a", "a"},
        {"", ""},
        {"top5Apps", "top5_apps"},
    };
    for (const auto& [field, key] : cases) EXPECT_EQ(AccessJSON::snakeCase(field), key) << field;
}

// The keys the records write are their field names under the rule.
TEST(AccessJSONTest, RecordKeysAreTheSnakeCaseOfTheirFieldNames) {
    AccessEvent event(1, 2, 3, 4, "window", "s", "k");
    event.app = event.title = event.document = event.url = event.hidden = event.root = event.sessionID =
        event.reason = "x";
    event.noisy = true;
    event.changes = 5;
    const char* eventFields[] = {"id",   "ts",    "lastTs",   "samples", "kind",  "source",
                                 "key",  "app",   "title",    "document", "url",  "hidden",
                                 "root", "noisy", "changes",  "sessionID", "reason"};
    nlohmann::json encoded = event.json();
    ASSERT_EQ(encoded.size(), std::size(eventFields));
    for (const char* field : eventFields) EXPECT_TRUE(encoded.contains(AccessJSON::snakeCase(field))) << field;

    AccessEventsResponse response(2, "a", "b", {}, true, "1.2", {}, {});
    const char* responseFields[] = {"schemaVersion", "from", "to", "events", "truncated", "nextCursor", "notes", "omitted"};
    encoded = response.json();
    ASSERT_EQ(encoded.size(), std::size(responseFields));
    for (const char* field : responseFields) EXPECT_TRUE(encoded.contains(AccessJSON::snakeCase(field))) << field;
}

struct Sample {
    std::optional<std::string> path;
    std::optional<int64_t> count;
    std::map<std::string, int64_t> byTool;
    std::string text;

    nlohmann::json json() const {
        AccessJSON::Fields fields;
        fields.set("zeta", 1);
        fields.set("path", path);
        fields.set("count", count);
        fields.set("prompt_counts", byTool);
        fields.set("text", text);
        fields.set("alpha", true);
        return std::move(fields).json();
    }
};

TEST(AccessJSONTest, CompactOutputSortsKeysKeepsSlashesAndLeavesAbsentFieldsOut) {
    Sample sample{"/Users/me/src", std::nullopt, {{"codex", 2}, {"Claude Code", 1}}, "a"};
    EXPECT_EQ(AccessJSON::string(sample),
              R"({"alpha":true,"path":"/Users/me/src","prompt_counts":{"Claude Code":1,"codex":2},"text":"a","zeta":1})");
    EXPECT_EQ(AccessJSON::data(sample), AccessJSON::encoder(false).data(sample));
}

TEST(AccessJSONTest, PrettyOutputPutsEachMemberOnItsOwnLine) {
    Sample sample{std::nullopt, 3, {}, "a"};
    EXPECT_EQ(AccessJSON::data(sample, true),
              "{\n  \"alpha\" : true,\n  \"count\" : 3,\n  \"prompt_counts\" : {},\n  \"text\" : \"a\",\n  \"zeta\" : 1\n}");
}

TEST(AccessJSONTest, InvalidUTF8BecomesTheReplacementCharacter) {
    Sample sample{std::nullopt, std::nullopt, {}, std::string("ok\xff\xfe!") + '\0' + "end"};
    EXPECT_EQ(AccessJSON::string(sample),
              "{\"alpha\":true,\"prompt_counts\":{},\"text\":\"ok\xEF\xBF\xBD\xEF\xBF\xBD!\\u0000end\",\"zeta\":1}");
}

TEST(AccessJSONTest, ANumberThatIsNotFiniteFailsTheEncodingInsteadOfWritingNull) {
    for (double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
        AccessJSON::Fields fields;
        EXPECT_THROW(fields.set("share", value), AccessJSON::EncodingError);
    }
    AccessJSON::Fields fields;
    fields.set("share", 0.25);
    EXPECT_EQ(AccessJSON::dump(std::move(fields).json(), false), R"({"share":0.25})");
}

TEST(AccessJSONTest, DecoderReadsRequiredAndOptionalFieldsBack) {
    AccessEvent window(7, 100, 160, 3, "window", "org.mozilla.firefox", std::nullopt);
    window.app = "Firefox";
    window.title = "";
    window.hidden = "site";
    AccessEvent file(8, 200, std::nullopt, 4, "file", "files", "src");
    file.changes = 4;
    file.noisy = false;
    AccessEventsResponse response(2, "2024-03-23", "2024-04-05", {window, file}, true, "200.8", {"a note"}, {});
    const std::string text = AccessJSON::string(response);
    EXPECT_EQ(AccessJSON::decoder().decode<AccessEventsResponse>(text), response);
    EXPECT_EQ(AccessJSON::decoder().decode<AccessEventsResponse>(AccessJSON::data(response, true)), response);

    // An optional key may also come as null; a required one may not be missing or mistyped.
    EXPECT_EQ(AccessEvent::fromJSON(nlohmann::json::parse(
                  R"({"id":1,"ts":2,"kind":"session","source":"s","reason":null,"last_ts":null})")),
              AccessEvent(1, 2, std::nullopt, std::nullopt, "session", "s", std::nullopt));
    const char* broken[] = {
        R"({"ts":2,"kind":"session","source":"s"})",
        R"({"id":"1","ts":2,"kind":"session","source":"s"})",
        R"({"id":1.5,"ts":2,"kind":"session","source":"s"})",
        R"({"id":1,"ts":2,"kind":"session","source":"s","noisy":"yes"})",
        R"([1,2])",
        R"({"id":1,)",
    };
    for (const char* text : broken) {
        EXPECT_THROW(AccessJSON::decoder().decode<AccessEvent>(text), AccessJSON::DecodingError) << text;
    }
    EXPECT_THROW(AccessJSON::decoder().decode<AccessEventsResponse>(
                     R"({"schema_version":2,"from":"a","to":"b","events":[],"truncated":false,"notes":[]})"),
                 AccessJSON::DecodingError);
}

}  // namespace
}  // namespace morrowlake
