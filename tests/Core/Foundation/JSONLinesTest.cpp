#include "Core/Foundation/JSONLines.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "Core/Foundation/FileError.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::TemporaryDirectory;
using testing::writeFile;

TEST(JSONLinesTest, SplitTable) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        int64_t consumed;
    };
    const Case cases[] = {
        {"", {}, 0},
        {"abc", {}, 0},
        {"a\n", {"a"}, 2},
        {"a\nb", {"a"}, 2},
        {"\n", {}, 1},
        {"\n\n", {}, 2},
        {"a\n\nb\n", {"a", "b"}, 5},
        {"\n\na\n\n", {"a"}, 5},
        {"a\r\n", {"a\r"}, 3},
        {"{\"x\":1}\n{\"y\":", {"{\"x\":1}"}, 8},
        {"{\"x\":1}\n{\"y\":2}\n", {"{\"x\":1}", "{\"y\":2}"}, 16},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}, 4},
    };
    for (const Case& c : cases) {
        JSONLines::SplitResult result = JSONLines::split(c.bytes);
        EXPECT_EQ(result.lines, c.lines) << c.bytes;
        EXPECT_EQ(result.consumedBytes, c.consumed) << c.bytes;
    }
}

TEST(JSONLinesTest, ReadsFromAnOffset) {
    TemporaryDirectory dir;
    auto file = dir / "claude.jsonl";
    writeFile(file, "one\ntwo\nthr");

    EXPECT_EQ(JSONLines::read(file, 0), (JSONLines::ReadResult{"one\ntwo\nthr", 0, 11}));
    EXPECT_EQ(JSONLines::read(file, 4), (JSONLines::ReadResult{"two\nthr", 4, 11}));
    // No cut at a line end.
    EXPECT_EQ(JSONLines::read(file, 5), (JSONLines::ReadResult{"wo\nthr", 5, 11}));
    // At the end: nothing, from the end.
    EXPECT_EQ(JSONLines::read(file, 11), (JSONLines::ReadResult{"", 11, 11}));
}

TEST(JSONLinesTest, ReadPastTheEndStartsAgainAtZero) {
    TemporaryDirectory dir;
    auto file = dir / "claude.jsonl";
    writeFile(file, "short\n");
    EXPECT_EQ(JSONLines::read(file, 7), (JSONLines::ReadResult{"short\n", 0, 6}));
    EXPECT_EQ(JSONLines::read(file, 1'000'000), (JSONLines::ReadResult{"short\n", 0, 6}));
    EXPECT_EQ(JSONLines::read(file, -3), (JSONLines::ReadResult{"short\n", 0, 6}));

    writeFile(file, "");
    EXPECT_EQ(JSONLines::read(file, 3), (JSONLines::ReadResult{"", 0, 0}));
}

TEST(JSONLinesTest, ReadsLargeFilesWhole) {
    TemporaryDirectory dir;
    auto file = dir / "big.jsonl";
    std::string contents;
    for (int i = 0; i < 20000; ++i) contents += "{\"n\":" + std::to_string(i) + "}\n";
    writeFile(file, contents);
    auto result = JSONLines::read(file, 0);
    EXPECT_EQ(result.bytes, contents);
    EXPECT_EQ(JSONLines::split(result.bytes).lines.size(), 20000u);
}

TEST(JSONLinesTest, ReadThrowsTheFileError) {
    TemporaryDirectory dir;
    try {
        JSONLines::read(dir / "missing.jsonl", 0);
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
        EXPECT_EQ(error.path(), dir / "missing.jsonl");
    }
    try {
        JSONLines::read(dir.path(), 0);
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), EISDIR);
    }
}

}  // namespace
}  // namespace morrowlake
