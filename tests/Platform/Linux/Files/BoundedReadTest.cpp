#include "Platform/Linux/Files/BoundedRead.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

using morrowlake::platform::files::readBounded;
using morrowlake::platform::files::readRegularFile;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

TEST(BoundedReadTest, RegularFilesAreReadUpToTheLimit) {
    TemporaryDirectory folder;
    writeFile(folder / "small", "gitdir: /x\n");
    writeFile(folder / "big", std::string(5000, 'a'));
    EXPECT_EQ(readRegularFile((folder / "small").string(), 1025), "gitdir: /x\n");
    EXPECT_EQ(readRegularFile((folder / "big").string(), 1025)->size(), 1025u);
    writeFile(folder / "empty", "");
    EXPECT_EQ(readRegularFile((folder / "empty").string(), 10), "");
    std::filesystem::create_symlink(folder / "small", folder / "link");
    EXPECT_EQ(readRegularFile((folder / "link").string(), 1025), "gitdir: /x\n");
    EXPECT_EQ(readBounded(folder / "big", 10), std::string(10, 'a'));
}

TEST(BoundedReadTest, RegularFileReadRefusesEverythingElseWithoutBlocking) {
    TemporaryDirectory folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero");
    std::filesystem::create_directory(folder / "dir");
    for (const char* name : {"fifo", "zero", "dir", "missing"}) EXPECT_FALSE(readRegularFile((folder / name).string(), 1025)) << name;
}
