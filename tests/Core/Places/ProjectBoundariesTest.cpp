#include "Core/Places/ProjectBoundaries.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Linux/Files/DirectoryScan.hpp"
#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using morrowlake::testing::ScopedEnvironment;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

namespace {

// A memo on a clock the test moves.
struct SettableMemo {
    BootClock::time_point now{std::chrono::hours(1)};
    std::shared_ptr<BoundaryMemo> memo = std::make_shared<BoundaryMemo>([this] { return now; });
};

struct CountingProbe {
    int calls = 0;
    bool answer = true;
    ProjectBoundaries::Probe probe() {
        return [this](const std::string&) {
            ++calls;
            return answer;
        };
    }
};

// Where `name` comes in the folder's listing, counting "." and "..": the scan limit counts the same way.
std::optional<size_t> listingPosition(const std::filesystem::path& folder, const std::string& name) {
    size_t position = 0;
    std::optional<size_t> found;
    platform::files::scanDirectory(folder.string(), 1'000'000, [&](std::string_view entry) {
        if (entry == name) found = position;
        ++position;
        return found.has_value();
    });
    return found;
}

}  // namespace

TEST(ProjectBoundariesTest, SpellingsOfOneFolderShareOneAnswer) {
    TemporaryDirectory home;
    ScopedEnvironment setHome("HOME", home.path().c_str());
    CountingProbe counting;
    ProjectBoundaries boundaries(counting.probe());
    EXPECT_TRUE(boundaries.isBoundary("~/code"));
    EXPECT_TRUE(boundaries.isBoundary(home.path().string() + "/code"));
    EXPECT_TRUE(boundaries.isBoundary(home.path().string() + "/code/"));
    EXPECT_TRUE(boundaries.isBoundary(" " + home.path().string() + "/code "));
    EXPECT_EQ(counting.calls, 1);
    EXPECT_EQ(boundaries.answers().size(), 1u);
}

TEST(ProjectBoundariesTest, MarkersAreCaseSensitiveNamesPrefixesAndSuffixes) {
    struct Case {
        const char* entry;
        bool boundary;
    };
    const Case cases[] = {
        {"build.gradle.kts", true}, {"build.gradle", true},  {"BUILD.gradle", false}, {"package.JSON", false},
        {"package.json", true},     {"App.xcodeproj", true}, {"W.xcworkspace", true}, {".obsidian", true},
        {"Cargo.toml", true},       {"go.mod", true},        {"go.sum", false},       {"README.md", false},
        {".gitignore", false},      {"Package.swift", true}, {"pom.xml", true},       {"Gemfile", true},
    };
    for (const Case& c : cases) {
        TemporaryDirectory folder;
        writeFile(folder / "notes.txt", "");
        writeFile(folder / c.entry, "");
        EXPECT_EQ(ProjectBoundaries::readMarkers(folder.path().string()), c.boundary) << c.entry;
        EXPECT_EQ(ProjectBoundaries::isMarker(c.entry), c.boundary) << c.entry;
    }
    EXPECT_FALSE(ProjectBoundaries::isMarker(""));
}

TEST(ProjectBoundariesTest, AFolderMarkerAndAFifoMarkerCountWithoutBeingOpened) {
    TemporaryDirectory folder;
    std::filesystem::create_directories(folder / "checkout/.git");
    EXPECT_TRUE(ProjectBoundaries::readMarkers((folder / "checkout").string()));
    std::filesystem::create_directories(folder / "odd");
    ASSERT_EQ(::mkfifo((folder / "odd/.git").c_str(), 0600), 0);
    EXPECT_TRUE(ProjectBoundaries::readMarkers((folder / "odd").string()));
}

TEST(ProjectBoundariesTest, MissingOrUnlistableFoldersAreNoBoundary) {
    TemporaryDirectory folder;
    writeFile(folder / "file", "");
    EXPECT_FALSE(ProjectBoundaries::readMarkers((folder / "missing").string()));
    EXPECT_FALSE(ProjectBoundaries::readMarkers((folder / "file").string()));
    std::filesystem::create_directories(folder / "locked");
    writeFile(folder / "locked/package.json", "");
    std::filesystem::permissions(folder / "locked", std::filesystem::perms::none);
    if (::geteuid() != 0) {
        EXPECT_FALSE(ProjectBoundaries::readMarkers((folder / "locked").string()));
    }
    std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_all);
}

TEST(ProjectBoundariesTest, OnlyTheFirst4096EntriesAreScanned) {
    TemporaryDirectory folder;
    for (int i = 0; i < 6000; ++i) writeFile(folder / ("f" + std::to_string(i)), "");
    // Listing order is the file system's (creation order on tmpfs, name hash on ext4): try
    // marker names until one lists at the 5000th place or later, and one early.
    bool sawEarly = false;
    bool sawLate = false;
    for (int i = 0; i < 300 && !(sawEarly && sawLate); ++i) {
        const std::string marker = "build.gradle." + std::to_string(i);
        std::filesystem::rename(folder / ("f" + std::to_string(i)), folder / marker);
        std::optional<size_t> position = listingPosition(folder.path(), marker);
        ASSERT_TRUE(position);
        EXPECT_EQ(ProjectBoundaries::readMarkers(folder.path().string()), *position < ProjectBoundaries::maximumEntriesScanned)
            << *position;
        sawLate = sawLate || *position >= 4999;
        sawEarly = sawEarly || *position < 4096;
        std::filesystem::rename(folder / marker, folder / ("f" + std::to_string(i)));
    }
    EXPECT_TRUE(sawLate);
    EXPECT_TRUE(sawEarly);
}

TEST(ProjectBoundariesTest, DocumentPackagesAreBoundariesWithoutAListing) {
    CountingProbe counting;
    counting.answer = false;
    ProjectBoundaries probed(counting.probe());
    EXPECT_TRUE(probed.isBoundary("/r/Notes.PAGES"));
    EXPECT_TRUE(probed.isBoundary("/r/Song.band/"));
    EXPECT_FALSE(probed.isBoundary("/r/pages"));
    EXPECT_EQ(counting.calls, 1);

    ProjectBoundaries none = ProjectBoundaries::none();
    EXPECT_TRUE(none.isBoundary("/r/Notes.PAGES"));
    EXPECT_FALSE(none.isBoundary("/r/plain"));
    ProjectBoundaries fixed = ProjectBoundaries::fixed({"/r/a"});
    EXPECT_TRUE(fixed.isBoundary("/r/a/"));
    EXPECT_FALSE(fixed.isBoundary("/r/b"));
    EXPECT_TRUE(fixed.isBoundary("/r/b/Plan.key"));

    // A file's name never makes it a package; only the probe answers for it, and the answer
    // by name is never remembered for a file of the same path.
    CountingProbe files;
    files.answer = false;
    ProjectBoundaries mixed(files.probe());
    EXPECT_FALSE(mixed.isBoundary("/r/Sheet.numbers", false));
    EXPECT_EQ(files.calls, 1);
    EXPECT_TRUE(mixed.isBoundary("/r/Sheet.numbers"));
    EXPECT_FALSE(mixed.isBoundary("/r/Sheet.numbers", false));
    EXPECT_TRUE(ProjectBoundaries::fixed({"/r/Listed.key"}).isBoundary("/r/Listed.key", false));
}

TEST(ProjectBoundariesTest, TheEmptyPathIsNeverABoundaryNorRemembered) {
    SettableMemo clock;
    CountingProbe counting;
    ProjectBoundaries boundaries(counting.probe(), clock.memo);
    EXPECT_FALSE(boundaries.isBoundary(""));
    EXPECT_FALSE(boundaries.isBoundary(" \t"));
    EXPECT_EQ(counting.calls, 0);
    EXPECT_TRUE(boundaries.answers().empty());
    EXPECT_EQ(clock.memo->size(), 0u);
}

TEST(ProjectBoundariesTest, SharedAnswersLastJustUnderThreeHundredSeconds) {
    SettableMemo clock;
    CountingProbe counting;
    ProjectBoundaries(counting.probe(), clock.memo).isBoundary("/r/a");
    EXPECT_EQ(counting.calls, 1);

    clock.now += std::chrono::seconds(299);
    ProjectBoundaries(counting.probe(), clock.memo).isBoundary("/r/a");
    EXPECT_EQ(counting.calls, 1);

    clock.now += std::chrono::seconds(1);
    counting.answer = false;
    EXPECT_FALSE(ProjectBoundaries(counting.probe(), clock.memo).isBoundary("/r/a"));
    EXPECT_EQ(counting.calls, 2);
    // The scan replaced the entry and restarted its age.
    clock.now += std::chrono::seconds(299);
    EXPECT_EQ(clock.memo->answer("/r/a"), false);

    // A value keeps its own answers whatever the memo says.
    ProjectBoundaries kept(counting.probe(), clock.memo);
    kept.isBoundary("/r/b");
    clock.now += std::chrono::hours(2);
    kept.isBoundary("/r/b");
    EXPECT_EQ(counting.calls, 3);
}

TEST(ProjectBoundariesTest, TheMemoEmptiesWhenItReachesCapacity) {
    SettableMemo clock;
    for (size_t i = 0; i < BoundaryMemo::capacity; ++i) clock.memo->store(true, "/f/" + std::to_string(i));
    EXPECT_EQ(clock.memo->size(), BoundaryMemo::capacity);
    clock.memo->store(true, "/f/0");  // a replacement still counts as a store at capacity
    EXPECT_EQ(clock.memo->size(), 1u);
    for (size_t i = 1; i < BoundaryMemo::capacity; ++i) clock.memo->store(false, "/g/" + std::to_string(i));
    clock.memo->store(true, "/last");
    EXPECT_EQ(clock.memo->size(), 1u);
    EXPECT_EQ(clock.memo->answer("/last"), true);
    EXPECT_FALSE(clock.memo->answer("/g/1"));
}

TEST(ProjectBoundariesTest, LiveUsesTheProcessMemo) {
    TemporaryDirectory folder;
    writeFile(folder / "go.mod", "");
    ProjectBoundaries live = ProjectBoundaries::live();
    EXPECT_EQ(live.shared(), BoundaryMemo::process());
    EXPECT_TRUE(live.isBoundary(folder.path().string()));
    EXPECT_EQ(BoundaryMemo::process()->answer(folder.path().string()), true);
}
