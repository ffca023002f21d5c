#include "Core/Trackers/ActivityTrackerFile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::readFile;
using testing::writeFile;
using Status = ActivityTrackerFile::LoadResult::Status;

constexpr const char* goodFile =
    R"([{"id":"0f8e5a52-1b7c-4d1e-9a3b-5c6d7e8f9a0b","name":"Work","entries":[{"kind":"app","value":"Editor","label":"Editor"}]}])";
constexpr const char* badKindFile =
    R"([{"id":"0F8E5A52-1B7C-4D1E-9A3B-5C6D7E8F9A0B","name":"Work","entries":[{"kind":"spaceship","value":"x","label":"x"}]}])";

// Runs `body` (0 for success, else the failed step) where permissions hold: as root, in a
// child that has become "nobody" and owns `folder`, since root reads and writes through modes.
int withPermissionsEnforced(const std::filesystem::path& folder, const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    if (::chown(folder.c_str(), 65534, 65534) != 0) return 90;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(91);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return 92;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 93;
}

class ActivityTrackerFileTest : public ::testing::Test {
protected:
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    testing::TemporaryDirectory folder;
    std::filesystem::path file = ActivityTrackerFile::url(folder.path());
    // 14:05:09 on 3 March 2026 in Berlin.
    Instant now = *Calendar::inTimeZone("Europe/Berlin").date(2026, 3, 3, 14, 5, 9);

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    static ActivityTracker tracker() {
        return ActivityTracker("0f8e5a52-1b7c-4d1e-9a3b-5c6d7e8f9a0b", "Work",
                               {TrackerEntry(TrackerEntry::Kind::app, "Editor", "Editor")});
    }
};

TEST_F(ActivityTrackerFileTest, TheFileLivesInTheDataFolder) {
    EXPECT_EQ(file, folder.path() / "trackers.json");
}

TEST_F(ActivityTrackerFileTest, NoFileIsMissingAndCreatesNothing) {
    EXPECT_EQ(ActivityTrackerFile::load(file, now), ActivityTrackerFile::LoadResult::missing());
    EXPECT_TRUE(names().empty());
    // A dangling link names no file either.
    std::filesystem::create_symlink(folder / "nowhere.json", file);
    EXPECT_EQ(ActivityTrackerFile::load(file, now).status, Status::missing);
}

TEST_F(ActivityTrackerFileTest, AnEmptyListLoadsAsNoTrackers) {
    writeFile(file, "[]");
    EXPECT_EQ(ActivityTrackerFile::load(file, now), ActivityTrackerFile::LoadResult::loaded({}));
}

TEST_F(ActivityTrackerFileTest, LowerCaseIdsAreReadAndWrittenUpperCase) {
    writeFile(file, goodFile);
    const ActivityTrackerFile::LoadResult result = ActivityTrackerFile::load(file, now);
    ASSERT_EQ(result.status, Status::loaded);
    EXPECT_EQ(result.trackers, std::vector<ActivityTracker>{tracker()});
    EXPECT_EQ(result.trackers[0].id, "0F8E5A52-1B7C-4D1E-9A3B-5C6D7E8F9A0B");
    ActivityTrackerFile::save(result.trackers, file);
    EXPECT_EQ(readFile(file), R"([{"id":"0F8E5A52-1B7C-4D1E-9A3B-5C6D7E8F9A0B","name":"Work","entries":[)"
                              R"({"kind":"app","value":"Editor","label":"Editor"}]}])");
    EXPECT_EQ(testing::fileMode(file), 0600u);
    ActivityTrackerFile::save({}, file);
    EXPECT_EQ(readFile(file), "[]");
    EXPECT_EQ(names(), std::vector<std::string>{"trackers.json"});
}

TEST_F(ActivityTrackerFileTest, AnUndecodableFileIsSetAsideUnderAStampedFreeName) {
    writeFile(file, badKindFile);
    const ActivityTrackerFile::LoadResult first = ActivityTrackerFile::load(file, now);
    EXPECT_EQ(first.status, Status::damaged);
    EXPECT_TRUE(first.trackers.empty());
    EXPECT_EQ(first.keptAt, folder / "trackers.damaged-20260303-140509.json");
    EXPECT_NE(first.reason.find("spaceship"), std::string::npos) << first.reason;
    EXPECT_EQ(readFile(folder / "trackers.damaged-20260303-140509.json"), badKindFile);

    writeFile(file, "{not json");
    const ActivityTrackerFile::LoadResult second = ActivityTrackerFile::load(file, now);
    EXPECT_EQ(second.keptAt, folder / "trackers.damaged-20260303-140509-1.json");
    EXPECT_FALSE(second.reason.empty());
    EXPECT_EQ(names(), (std::vector<std::string>{"trackers.damaged-20260303-140509-1.json",
                                                 "trackers.damaged-20260303-140509.json"}));
    // The place is free again: a save writes a fresh file.
    ActivityTrackerFile::save({tracker()}, file);
    EXPECT_EQ(ActivityTrackerFile::load(file, now).trackers, std::vector<ActivityTracker>{tracker()});
}

TEST_F(ActivityTrackerFileTest, ANameTakenByADanglingLinkIsNeverReplaced) {
    // An existence test would call this name free; the rename must still not replace it.
    const std::filesystem::path taken = folder / "trackers.damaged-20260303-140509.json";
    std::filesystem::create_symlink(folder / "elsewhere", taken);
    writeFile(file, "[");
    EXPECT_EQ(ActivityTrackerFile::setAside(file, now), folder / "trackers.damaged-20260303-140509-1.json");
    EXPECT_TRUE(std::filesystem::is_symlink(taken));
    EXPECT_EQ(std::filesystem::read_symlink(taken), folder / "elsewhere");
}

TEST_F(ActivityTrackerFileTest, WhenEveryNameIsTakenTheFileStaysAndASaveRefusesToReplaceIt) {
    writeFile(folder / "trackers.damaged-20260303-140509.json", "old");
    for (int n = 1; n <= 99; ++n) writeFile(folder / ("trackers.damaged-20260303-140509-" + std::to_string(n) + ".json"), "old");
    writeFile(file, badKindFile);
    const ActivityTrackerFile::LoadResult result = ActivityTrackerFile::load(file, now);
    EXPECT_EQ(result.status, Status::damaged);
    EXPECT_EQ(result.keptAt, std::nullopt);
    EXPECT_THROW(ActivityTrackerFile::save({tracker()}, file), TrackerError);
    EXPECT_EQ(readFile(file), badKindFile);
    EXPECT_EQ(names().size(), 101u);
}

TEST_F(ActivityTrackerFileTest, AFileInAReadOnlyFolderStaysAndIsNotReplaced) {
    const std::filesystem::path dir = folder.path();
    const std::filesystem::path target = file;
    const Instant at = now;
    const int failedStep = withPermissionsEnforced(dir, [&] {
        writeFile(target, badKindFile);
        if (::chmod(dir.c_str(), 0500) != 0) return 1;
        const ActivityTrackerFile::LoadResult result = ActivityTrackerFile::load(target, at);
        if (result.status != Status::damaged) return 2;
        if (result.keptAt) return 3;
        try {
            ActivityTrackerFile::save({tracker()}, target);
            return 4;
        } catch (const TrackerError&) {
        }
        if (readFile(target) != badKindFile) return 5;
        ::chmod(dir.c_str(), 0700);
        return 0;
    });
    EXPECT_EQ(failedStep, 0);
}

TEST_F(ActivityTrackerFileTest, AnUnreadableFileIsDamagedButNeverMoved) {
    const std::filesystem::path dir = folder.path();
    const std::filesystem::path target = file;
    const Instant at = now;
    const int failedStep = withPermissionsEnforced(dir, [&] {
        writeFile(target, goodFile);
        if (::chmod(target.c_str(), 0) != 0) return 1;
        const ActivityTrackerFile::LoadResult result = ActivityTrackerFile::load(target, at);
        if (result.status != Status::damaged || result.keptAt) return 2;
        if (result.reason.find("Permission denied") == std::string::npos) return 3;
        try {
            ActivityTrackerFile::save({}, target);
            return 4;
        } catch (const TrackerError&) {
        }
        ::chmod(target.c_str(), 0600);
        if (readFile(target) != goodFile) return 5;
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
        return count == 1 ? 0 : 6;
    });
    EXPECT_EQ(failedStep, 0);
}

TEST_F(ActivityTrackerFileTest, AFIFOIsNeitherReadNorMovedNorReplaced) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // A blocking open would hang here: nobody writes to the FIFO.
    const ActivityTrackerFile::LoadResult result = ActivityTrackerFile::load(file, now);
    EXPECT_EQ(result.status, Status::damaged);
    EXPECT_EQ(result.keptAt, std::nullopt);
    EXPECT_NE(result.reason.find("not a regular file"), std::string::npos) << result.reason;
    EXPECT_THROW(ActivityTrackerFile::save({}, file), TrackerError);
    EXPECT_TRUE(std::filesystem::is_fifo(file));
    EXPECT_EQ(names(), std::vector<std::string>{"trackers.json"});
}

TEST_F(ActivityTrackerFileTest, AFileOverTheSizeLimitIsSetAside) {
    std::string huge = "[";
    huge.append(ActivityTrackerFile::maxBytes, ' ');
    huge += "]";
    writeFile(file, huge);
    const ActivityTrackerFile::LoadResult result = ActivityTrackerFile::load(file, now);
    EXPECT_EQ(result.status, Status::damaged);
    EXPECT_EQ(result.keptAt, folder / "trackers.damaged-20260303-140509.json");
    EXPECT_EQ(std::filesystem::file_size(*result.keptAt), huge.size());
}

TEST_F(ActivityTrackerFileTest, TheStampUsesTheProcessTimeZone) {
    testing::ScopedTimeZone york("America/New_York");
    writeFile(file, "[");
    EXPECT_EQ(ActivityTrackerFile::setAside(file, now), folder / "trackers.damaged-20260303-080509.json");
    EXPECT_EQ(ActivityTrackerFile::setAside(file, now), std::nullopt);  // nothing left to move
}

}  // namespace
}  // namespace morrowlake
