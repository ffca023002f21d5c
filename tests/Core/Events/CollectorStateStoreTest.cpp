#include "Core/Events/CollectorStateStore.hpp"

#include <gtest/gtest.h>

using namespace morrowlake;

namespace {

struct Checkpoint {
    std::string path;
    int64_t offset = 0;
};
void to_json(nlohmann::json& json, const Checkpoint& value) { json = {{"path", value.path}, {"offset", value.offset}}; }
void from_json(const nlohmann::json& json, Checkpoint& value) {
    value.path = json.at("path").get<std::string>();
    value.offset = json.at("offset").get<int64_t>();
}

class CollectorStateStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<Database> database = Database::openInMemory();
    CollectorStateStore store{database};

    std::optional<std::string> raw(const std::string& key) {
        return database->read([&](Connection& db) {
            return db.value<std::string>("SELECT value FROM collector_state WHERE key = ?", {key});
        });
    }
};

}  // namespace

TEST_F(CollectorStateStoreTest, IntegersReadBackOnlyFromStrictDecimalText) {
    struct Case {
        const char* text;
        std::optional<int64_t> expected;
    };
    const Case cases[] = {
        {"42", 42},          {"+42", 42},         {"-42", -42},
        {"", std::nullopt},  {"4 2", std::nullopt}, {" 42", std::nullopt},
        {"42.0", std::nullopt}, {"+-4", std::nullopt}, {"-", std::nullopt},
        {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        store.set(std::string(c.text), "k");
        EXPECT_EQ(store.integer("k"), c.expected) << "'" << c.text << "'";
    }
    store.setInt(-7, "k");
    EXPECT_EQ(raw("k"), "-7");
}

TEST_F(CollectorStateStoreTest, SetUpsertsAndNoValueDeletes) {
    store.set(std::nullopt, "missing");  // nothing to delete, no error
    store.set(std::string("one"), "a");
    store.set(std::string("two"), "a");
    EXPECT_EQ(store.string("a"), "two");
    EXPECT_EQ(store.all(), (std::map<std::string, std::string>{{"a", "two"}}));
    store.set(std::nullopt, "a");
    EXPECT_EQ(store.string("a"), std::nullopt);
    EXPECT_TRUE(store.all().empty());

    database->write([](Connection& db) { db.execute("INSERT INTO collector_state (key, value) VALUES ('n', NULL)"); });
    EXPECT_EQ(store.string("n"), std::nullopt);
    EXPECT_TRUE(store.all().empty());
}

TEST_F(CollectorStateStoreTest, DatesAreWholeSecondsTowardZero) {
    store.setDate(instantFromUnixSeconds(12.9), "d");
    EXPECT_EQ(raw("d"), "12");
    EXPECT_EQ(store.date("d"), instantFromUnixSeconds(12));
    store.setDate(instantFromUnixSeconds(-12.9), "d");
    EXPECT_EQ(raw("d"), "-12");
    EXPECT_EQ(store.date("absent"), std::nullopt);
}

TEST_F(CollectorStateStoreTest, JSONIsCompactSortedAndUndecodableReadsAsNone) {
    store.setJSON(Checkpoint{"/a/b.jsonl", 10}, "c");
    EXPECT_EQ(raw("c"), R"({"offset":10,"path":"/a/b.jsonl"})");
    auto back = store.json<Checkpoint>("c");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->offset, 10);

    store.set(std::string("{not json"), "c");
    EXPECT_FALSE(store.json<Checkpoint>("c"));
    store.set(std::string(R"({"path":3,"offset":1})"), "c");
    EXPECT_FALSE(store.json<Checkpoint>("c"));
}

TEST_F(CollectorStateStoreTest, RemovePrefixIsLiteralAndCaseSensitive) {
    for (const char* key : {"codex.file.a", "codex.file.b", "codex.fileX", "codex_file.c", "CODEX.file.d",
                            "codex.seeded.x", "co%dex.1", "co\\dex.2", "cox"}) {
        store.set(std::string("v"), key);
    }
    store.remove("codex.file.");
    store.remove("co%");
    store.remove("co\\d");
    std::vector<std::string> left;
    for (const auto& [key, value] : store.all()) left.push_back(key);
    EXPECT_EQ(left, (std::vector<std::string>{"CODEX.file.d", "codex.fileX", "codex.seeded.x", "codex_file.c",
                                              "cox"}));
}
