#include "Platform/Linux/Files/DirectoryScan.hpp"

#include <sys/stat.h>

#include <cstdint>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Linux/Files/BoundedRead.hpp"
#include "Support/TemporaryDirectory.hpp"

using morrowlake::platform::files::DirectoryScan;
using morrowlake::platform::files::scanDirectory;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

TEST(DirectoryScanTest, VisitsEntriesUntilTheVisitorStops) {
    TemporaryDirectory folder;
    writeFile(folder / "a", "");
    writeFile(folder / "b", "");
    std::set<std::string> seen;
    EXPECT_EQ(scanDirectory(folder.path().string(), 4096, [&](std::string_view name) {
                  seen.emplace(name);
                  return false;
              }),
              DirectoryScan::finished);
    EXPECT_EQ(seen, (std::set<std::string>{".", "..", "a", "b"}));
    EXPECT_EQ(scanDirectory(folder.path().string(), 4096, [](std::string_view name) { return name == "b"; }),
              DirectoryScan::stopped);
}

TEST(DirectoryScanTest, CountsDotEntriesAgainstTheLimit) {
    TemporaryDirectory folder;
    writeFile(folder / "only", "");
    int visits = 0;
    scanDirectory(folder.path().string(), 2, [&](std::string_view) { return ++visits, false; });
    EXPECT_EQ(visits, 2);
    // Three entries with "." and "..": a limit of 3 reaches the file whatever the order.
    EXPECT_EQ(scanDirectory(folder.path().string(), 3, [](std::string_view name) { return name == "only"; }),
              DirectoryScan::stopped);
}

TEST(DirectoryScanTest, NonFoldersFailWithoutBlocking) {
    TemporaryDirectory folder;
    writeFile(folder / "file", "x");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    auto never = [](std::string_view) { return true; };
    for (const std::string& path : {(folder / "file").string(), (folder / "fifo").string(), (folder / "missing").string(),
                                   std::string("/dev/zero")})
        EXPECT_EQ(scanDirectory(path, 10, never), DirectoryScan::notOpened) << path;
}

TEST(DirectoryScanTest, EveryOpenTriedIsCountedFailedOnesToo) {
    TemporaryDirectory folder;
    writeFile(folder / "file", "x");
    const std::uint64_t before = morrowlake::platform::files::opensTried();
    scanDirectory(folder.path().string(), 10, [](std::string_view) { return false; });
    scanDirectory((folder / "file").string(), 10, [](std::string_view) { return false; });
    morrowlake::platform::files::readRegularFile((folder / "missing").string(), 10);
    EXPECT_EQ(morrowlake::platform::files::opensTried() - before, 3u);
}
