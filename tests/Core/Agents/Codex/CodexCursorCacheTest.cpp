#include "Core/Agents/Codex/CodexCursorCache.hpp"

#include <gtest/gtest.h>

using namespace morrowlake;

namespace {

CodexSessionParser::State stateAt(int64_t offset) {
    CodexSessionParser::State state;
    state.offset = offset;
    return state;
}

std::string key(int i) { return "codex.file." + std::to_string(i); }

}  // namespace

TEST(CodexCursorCacheTest, ABoundedCacheKeepsAtMost512AndNeverTheKeysInUse) {
    CodexCursorCache cache(true);
    for (int i = 0; i < 512; ++i) cache.store(stateAt(i), key(i), {});
    ASSERT_EQ(cache.size(), 512u);

    // The 513th evicts the oldest entry that is neither the new one nor being imported.
    cache.store(stateAt(999), key(999), {key(0)});
    EXPECT_EQ(cache.size(), 512u);
    EXPECT_NE(cache.find(key(0)), nullptr);
    EXPECT_EQ(cache.find(key(1)), nullptr);
    ASSERT_NE(cache.find(key(999)), nullptr);
    EXPECT_EQ(cache.find(key(999))->offset, 999);

    // Replacing a cursor does not grow the cache.
    cache.store(stateAt(5), key(2), {});
    EXPECT_EQ(cache.size(), 512u);
    EXPECT_EQ(cache.find(key(2))->offset, 5);

    // With every other file being imported nothing can go.
    std::set<std::string> busy;
    for (const auto& [k, cursor] : cache.snapshot()) busy.insert(k);
    cache.store(stateAt(1), key(1000), busy);
    EXPECT_EQ(cache.size(), 513u);
}

TEST(CodexCursorCacheTest, WithoutAStoreTheCacheIsNeverTrimmed) {
    CodexCursorCache cache(false);
    for (int i = 0; i < 600; ++i) cache.store(stateAt(i), key(i), {});
    EXPECT_EQ(cache.size(), 600u);
    cache.clear();
    EXPECT_TRUE(cache.empty());
}
