#include <gtest/gtest.h>

#include "Core/Database/Database.hpp"
#include "Core/Events/CaptureExclusions.hpp"
#include "Core/Events/CollectorStateStore.hpp"

using namespace morrowlake;

namespace {

using W = CaptureExclusions::Window;

class CollectorStateStoreExclusionsTest : public ::testing::Test {
protected:
    std::shared_ptr<Database> database = Database::openInMemory();
    CollectorStateStore store{database};
};

}  // namespace

TEST_F(CollectorStateStoreExclusionsTest, ToolWindowsFollowTheAllToolsWindows) {
    struct Case {
        const char* name;
        std::optional<std::string> all;
        std::optional<std::string> codex;
        std::vector<W> expected;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, {}},
        {"missing all-tools row", std::nullopt, R"({"windows":[{"start":5}]})", {{5, std::nullopt}}},
        {"corrupt all-tools value", "not json", R"({"windows":[{"start":5}]})", {{5, std::nullopt}}},
        {"both, all first", R"({"windows":[{"end":20,"start":10}]})", R"({"windows":[{"start":5}]})",
         {{10, 20}, {5, std::nullopt}}},
        {"wrong shape reads empty", R"({"windows":[{"start":"x"}]})", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        store.set(c.all, CaptureExclusions::allToolsKey);
        store.set(c.codex, CaptureExclusions::key("codex"));
        EXPECT_EQ(store.captureExclusions("codex").windows, c.expected) << c.name;
    }
    // Another tool's windows never apply.
    store.set(R"({"windows":[{"start":7}]})", CaptureExclusions::key("claude"));
    store.set(std::nullopt, CaptureExclusions::allToolsKey);
    EXPECT_TRUE(store.captureExclusions("codex").windows.empty());
}

TEST_F(CollectorStateStoreExclusionsTest, UpdatesApplyTheChangePruneAndAlwaysWrite) {
    const std::string key = CaptureExclusions::key("codex");
    const int64_t now = 1'700'000'000;

    store.updateCaptureExclusions(key, now, [&](CaptureExclusions& e) { e.open(now); });
    EXPECT_EQ(store.string(key), R"({"windows":[{"start":1700000000}]})");
    store.updateCaptureExclusions(key, now + 60, [&](CaptureExclusions& e) { e.close(now + 60); });
    EXPECT_EQ(store.captureExclusions("codex").windows, (std::vector<W>{{now, now + 60}}));

    // An unchanged list is still written, and pruned for the given time.
    store.set("garbage", key);
    store.updateCaptureExclusions(key, now, [](CaptureExclusions&) {});
    EXPECT_EQ(store.string(key), R"({"windows":[]})");
    store.set(R"({"windows":[{"end":10,"start":1},{"start":2}]})", key);
    store.updateCaptureExclusions(key, now, [](CaptureExclusions&) {});
    EXPECT_EQ(store.string(key), R"({"windows":[{"start":2}]})");

    // A change that throws rolls the transaction back: the stored text stays.
    EXPECT_THROW(store.updateCaptureExclusions(key, now,
                                               [](CaptureExclusions& e) {
                                                   e.windows.clear();
                                                   throw std::runtime_error("boom");
                                               }),
                 std::runtime_error);
    EXPECT_EQ(store.string(key), R"({"windows":[{"start":2}]})");
}
