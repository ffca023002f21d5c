#include "App/Maintenance/RecentHistoryFiles.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <set>

#include "Core/Foundation/FileError.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;

// Sets the entry's own modification time (a link's, not its target's).
void age(const fs::path& path, Instant when) {
    auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    timespec times[2] = {{since / 1000000000, since % 1000000000}, {since / 1000000000, since % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class RecentHistoryFilesTest : public ::testing::Test {
protected:
    const Instant now = std::chrono::system_clock::now();

    fs::path container() const { return folder / "data"; }
    void file(const std::string& relative, Instant modified) {
        fs::create_directories((container() / relative).parent_path());
        testing::writeFile(container() / relative, "moment");
        age(container() / relative, modified);
    }
    // Every path under the data folder, relative to it.
    std::set<std::string> left() const {
        std::set<std::string> result;
        for (const auto& entry : fs::recursive_directory_iterator(container()))
            result.insert(fs::relative(entry.path(), container()).string());
        return result;
    }
    // audio and memo-temp with entries of several ages, a folder and a link, and the backup.
    void fill(Instant backupModified) {
        file("audio/ten-minutes.m4a", now - minutes(10));
        file("audio/twenty-minutes.m4a", now - minutes(20));
        file("audio/clip/inside.m4a", now - minutes(90));  // the folder's own date decides
        age(container() / "audio/clip", now - minutes(5));
        file("audio/tomorrow.m4a", now + minutes(60 * 24));
        file("memo-temp/two-days.txt", now - minutes(60 * 48));
        file("memo-temp/just-now.txt", now);
        testing::writeFile(folder / "outside.txt", "not ours");
        age(folder / "outside.txt", now - minutes(60));
        fs::create_symlink(folder / "outside.txt", container() / "memo-temp/link");
        age(container() / "memo-temp/link", now - minutes(1));
        file("morrowlake.sqlite.pre-migration", backupModified);
        file("settings.json", now);
    }

    testing::TemporaryDirectory folder;
};

TEST_F(RecentHistoryFilesTest, FifteenMinutesRemovesWhatChangedSinceTheCutoffAndKeepsTheRest) {
    fill(now - minutes(20));
    RecentHistoryFiles::remove(container(), HistoryRemovalRange::fifteenMinutes, now);
    EXPECT_EQ(left(), (std::set<std::string>{"audio", "audio/twenty-minutes.m4a", "memo-temp",
                                             "memo-temp/two-days.txt", "morrowlake.sqlite.pre-migration",
                                             "settings.json"}));
    EXPECT_EQ(testing::readFile(folder / "outside.txt"), "not ours");  // the link went, not its target

    file("morrowlake.sqlite.pre-migration", now - minutes(14));
    RecentHistoryFiles::remove(container(), HistoryRemovalRange::fifteenMinutes, now);
    EXPECT_FALSE(fs::exists(container() / "morrowlake.sqlite.pre-migration"));
}

TEST_F(RecentHistoryFilesTest, TheCutoffFollowsTheRange) {
    struct Case {
        HistoryRemovalRange range;
        std::set<std::string> kept;
    };
    const Case cases[] = {
        {HistoryRemovalRange::oneHour,
         {"audio", "memo-temp", "memo-temp/two-days.txt", "morrowlake.sqlite.pre-migration", "settings.json"}},
        {HistoryRemovalRange::oneDay, {"audio", "memo-temp", "memo-temp/two-days.txt", "settings.json"}},
        {HistoryRemovalRange::all, {"audio", "memo-temp", "settings.json"}},
    };
    for (const auto& c : cases) {
        fs::remove_all(container());
        fill(now - minutes(61));
        RecentHistoryFiles::remove(container(), c.range, now);
        EXPECT_EQ(left(), c.kept) << c.range.rawValue();
    }
}

TEST_F(RecentHistoryFilesTest, MissingFoldersAndBackupAreNoError) {
    fs::create_directories(container());
    EXPECT_NO_THROW(RecentHistoryFiles::remove(container(), HistoryRemovalRange::all, now));
    file("memo-temp/just-now.txt", now);
    EXPECT_NO_THROW(RecentHistoryFiles::remove(container(), HistoryRemovalRange::fifteenMinutes, now));
    EXPECT_EQ(left(), std::set<std::string>{"memo-temp"});
}

TEST_F(RecentHistoryFilesTest, AFailureStopsTheRemovalWhereItHappened) {
    // "audio" is a file, so it cannot be listed: nothing after it is touched.
    file("audio", now);
    file("memo-temp/just-now.txt", now);
    file("morrowlake.sqlite.pre-migration", now);
    try {
        RecentHistoryFiles::remove(container(), HistoryRemovalRange::all, now);
        FAIL() << "expected a FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), container() / "audio");
        EXPECT_NE(std::string(error.what()).find("Could not list"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(fs::exists(container() / "memo-temp/just-now.txt"));
    EXPECT_TRUE(fs::exists(container() / "morrowlake.sqlite.pre-migration"));
}

}  // namespace
}  // namespace morrowlake
