#include "Core/Foundation/JSONLines.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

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

// Only regular files are read: a FIFO would block the reader until somebody writes to it, and
// a device such as /dev/zero never ends.
TEST(JSONLinesTest, ReadRefusesWhatIsNotARegularFile) {
    TemporaryDirectory dir;
    const auto fifo = dir / "fifo.jsonl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto zero = dir / "zero.jsonl";
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const auto& file : {fifo, zero}) {
        SCOPED_TRACE(file.string());
        try {
            JSONLines::read(file, 0);
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), file);
            EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos) << error.what();
        }
    }
}

// A pass reads a bounded window: it ends at the limit (the rest is for the next pass) and at
// the size measured when the file was opened. A line longer than the window is passed over.
TEST(JSONLinesTest, ReadIsBoundedPerPass) {
    TemporaryDirectory dir;
    const auto file = dir / "big.jsonl";
    writeFile(file, "aaaa\nbbbb\ncccc\n");
    EXPECT_EQ(JSONLines::read(file, 0, 7), (JSONLines::ReadResult{"aaaa\nbb", 0, 15}));
    EXPECT_FALSE(JSONLines::read(file, 0, 7).reachesTheEnd());
    EXPECT_EQ(JSONLines::read(file, 5, 7), (JSONLines::ReadResult{"bbbb\ncc", 5, 15}));
    EXPECT_EQ(JSONLines::read(file, 10, 7), (JSONLines::ReadResult{"cccc\n", 10, 15}));
    EXPECT_TRUE(JSONLines::read(file, 10, 7).reachesTheEnd());
    EXPECT_TRUE(JSONLines::read(file, 0).reachesTheEnd());

    // An over-long line is skipped as a whole: the window starts after it.
    writeFile(file, "short\n" + std::string(50, 'x') + "\nnext\n" + std::string(30, 'y'));
    EXPECT_EQ(JSONLines::read(file, 6, 10), (JSONLines::ReadResult{"next\nyyyyy", 57, 92}));
    // Still being written: nothing is read yet, and nothing is skipped.
    EXPECT_EQ(JSONLines::read(file, 62, 10), (JSONLines::ReadResult{"", 62, 92}));
    EXPECT_EQ(JSONLines::read(file, 0, 10), (JSONLines::ReadResult{"short\nxxxx", 0, 92}));
}

}  // namespace
}  // namespace morrowlake
