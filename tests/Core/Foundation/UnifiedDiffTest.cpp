#include "Core/Foundation/UnifiedDiff.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

std::string numbered(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\n";
    return text;
}

TEST(UnifiedDiffTest, Table) {
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        std::string diff;
    };
    const Case cases[] = {
        {"identical", "a\nb\n", "a\nb\n", ""},
        {"only the closing line feed differs", "a\nb", "a\nb\n", ""},
        {"both empty", "", "", ""},
        {"one line changed, context 3 each side",
         numbered(10),
         "1\n2\n3\n4\nfive\n6\n7\n8\n9\n10\n",
         "--- old\n+++ new\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8"},
        {"added to an empty text", "", "a\nb\n", "--- old\n+++ new\n@@ -0,0 +1,2 @@\n+a\n+b"},
        {"everything removed", "a\n", "", "--- old\n+++ new\n@@ -1,1 +0,0 @@\n-a"},
        {"two far changes make two hunks",
         numbered(20),
         "one\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\ntwenty\n",
         "--- old\n+++ new\n@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n@@ -17,4 +17,4 @@\n 17\n 18\n 19\n-20\n+twenty"},
        {"six kept lines between changes: one hunk",
         numbered(10),
         "x\n2\n3\n4\n5\n6\n7\ny\n9\n10\n",
         "--- old\n+++ new\n@@ -1,10 +1,10 @@\n-1\n+x\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+y\n 9\n 10"},
        {"seven kept lines between changes: two hunks",
         numbered(10),
         "x\n2\n3\n4\n5\n6\n7\n8\ny\n10\n",
         "--- old\n+++ new\n@@ -1,4 +1,4 @@\n-1\n+x\n 2\n 3\n 4\n@@ -6,5 +6,5 @@\n 6\n 7\n 8\n-9\n+y\n 10"},
        {"change and append, no closing line feed in the old text",
         "a\nb\nc",
         "a\nB\nc\nd\n",
         "--- old\n+++ new\n@@ -1,3 +1,4 @@\n a\n-b\n+B\n c\n+d"},
        {"settings file gains a hook",
         "{\n  \"hooks\" : {}\n}\n",
         "{\n  \"hooks\" : {\n    \"Stop\" : []\n  }\n}\n",
         "--- old\n+++ new\n@@ -1,3 +1,5 @@\n {\n-  \"hooks\" : {}\n+  \"hooks\" : {\n+    \"Stop\" : []\n+  }\n }"},
        {"empty lines are lines", "a\n\nb\n", "a\nb\n", "--- old\n+++ new\n@@ -1,3 +1,2 @@\n a\n-\n b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnifiedDiff::make(c.from, c.to, "old", "new"), c.diff) << c.name;
    }
}

TEST(UnifiedDiffTest, NamesGoIntoTheHeaders) {
    std::string diff = UnifiedDiff::make("a\n", "b\n", "/home/u/.claude/settings.json", "/home/u/.claude/settings.json");
    EXPECT_EQ(diff,
              "--- /home/u/.claude/settings.json\n+++ /home/u/.claude/settings.json\n@@ -1,1 +1,1 @@\n-a\n+b");
}

TEST(UnifiedDiffTest, OverTwoThousandLinesRemovesAllAndAddsAll) {
    std::string from = numbered(2001);
    std::string to = from;
    to.replace(0, 2, "first\n");  // "1\n" -> "first\n"
    std::string diff = UnifiedDiff::make(from, to, "a", "b");

    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = diff.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(diff.substr(start, end - start));
    }
    lines.push_back(diff.substr(start));
    ASSERT_EQ(lines.size(), 3u + 2001u + 2001u);
    EXPECT_EQ(lines[0], "--- a");
    EXPECT_EQ(lines[1], "+++ b");
    EXPECT_EQ(lines[2], "@@ -1,2001 +1,2001 @@");
    EXPECT_EQ(lines[3], "-1");
    EXPECT_EQ(lines[2003], "-2001");
    EXPECT_EQ(lines[2004], "+first");
    EXPECT_EQ(lines[2005], "+2");
    EXPECT_EQ(lines.back(), "+2001");

    // Exactly 2000 lines still diffs.
    std::string small = numbered(2000);
    std::string changed = small;
    changed.replace(0, 2, "first\n");
    EXPECT_EQ(UnifiedDiff::make(small, changed, "a", "b"), "--- a\n+++ b\n@@ -1,4 +1,4 @@\n-1\n+first\n 2\n 3\n 4");

    // Only the old side is long.
    EXPECT_TRUE(UnifiedDiff::make(numbered(2001), "", "a", "b").starts_with("--- a\n+++ b\n@@ -1,2001 +0,0 @@\n-1\n-2\n"));
    // Same lines: still empty.
    EXPECT_EQ(UnifiedDiff::make(numbered(3000), numbered(3000), "a", "b"), "");
}

TEST(UnifiedDiffTest, LinesSplitting) {
    EXPECT_TRUE(UnifiedDiff::lines("").empty());
    EXPECT_EQ(UnifiedDiff::lines("a"), (std::vector<std::string_view>{"a"}));
    EXPECT_EQ(UnifiedDiff::lines("a\n"), (std::vector<std::string_view>{"a"}));
    EXPECT_EQ(UnifiedDiff::lines("a\n\n"), (std::vector<std::string_view>{"a", ""}));
    EXPECT_EQ(UnifiedDiff::lines("\n"), (std::vector<std::string_view>{""}));
}

}  // namespace
}  // namespace morrowlake
