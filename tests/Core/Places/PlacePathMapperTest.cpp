#include "Core/Places/PlacePathMapper.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Linux/Files/DirectoryScan.hpp"
#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

namespace {

using Parts = std::vector<std::string>;

// A resolver over `.git` texts in memory that counts its reads.
struct MemoryMarkers {
    std::map<std::string, std::string> files;  // path of the `.git` file to its text
    int reads = 0;

    WorktreeResolver resolver() {
        return WorktreeResolver([this](const std::string& path, size_t limit) -> std::optional<std::string> {
            ++reads;
            auto it = files.find(path);
            if (it == files.end()) return std::nullopt;
            return it->second.substr(0, limit);
        });
    }
};

}  // namespace

TEST(PlacePathMapperTest, EmptyOrDotOnlyPathsGiveNoComponents) {
    PlacePathMapper mapper = PlacePathMapper::standard();
    for (const char* relative : {"", "/", "./..", "//./"}) EXPECT_TRUE(mapper.changeComponents("/r", relative).empty()) << relative;
}

TEST(PlacePathMapperTest, WorktreeRunsAreCutFromChangedPaths) {
    MemoryMarkers markers;
    PlacePathMapper mapper(true, false, markers.resolver());
    EXPECT_EQ(mapper.changeComponents("/r", ".claude/worktrees/feature-x/src/main.c"), (Parts{"src", "main.c"}));
    EXPECT_EQ(mapper.changeComponents("/r", ".claude/worktrees"), (Parts{".claude", "worktrees"}));
    EXPECT_TRUE(mapper.changeComponents("/r", ".worktrees/name").empty());
    EXPECT_EQ(PlacePathMapper::raw().changeComponents("/r", ".claude/worktrees/x/a//./b"), (Parts{".claude", "worktrees", "x", "a", "b"}));
}

TEST(PlacePathMapperTest, MarkersNameTheRepositoryOfAWorktree) {
    struct Case {
        const char* marker;
        std::optional<std::string> repository;
    };
    const Case cases[] = {
        {"gitdir: /repo/.git/worktrees/wt\n", "/repo"},
        {"  gitdir:\t/repo/.git/worktrees/wt  ", "/repo"},
        {"\r\nother: x\fgitdir: ../repo/.git/worktrees/wt", "/w/repo"},
        {"gitdir: ../.git/modules/x", std::nullopt},  // a submodule stays unfolded
        {"gitdir:   \ngitdir: /second/.git/worktrees/a", "/second"},
        {"gitdir: /.git/worktrees/wt", std::nullopt},
        {"gitdir: /repo/.GIT/worktrees/wt", std::nullopt},
        {"gitdir: /a/./b/../repo//.git/worktrees/wt", "/a/repo"},
        {"no line here", std::nullopt},
        // U+2028 separates lines too.
        {"x\xE2\x80\xA8gitdir: /u/.git/worktrees/w", "/u"},
    };
    for (const Case& c : cases) EXPECT_EQ(WorktreeResolver::repository(c.marker, "/w/wt"), c.repository) << c.marker;
}

TEST(PlacePathMapperTest, CanonicalFoldsBelowAWorktreeAndCachesEachFolder) {
    MemoryMarkers markers;
    markers.files["/w/wt/.git"] = "gitdir: /repo/.git/worktrees/wt";
    WorktreeResolver resolver = markers.resolver();
    EXPECT_EQ(resolver.canonical("/w/wt/src/"), "/repo/src");
    EXPECT_EQ(resolver.canonical("/w/wt/src/deep/file.c"), "/repo/src/deep/file.c");
    EXPECT_EQ(resolver.canonical("/w/wt"), "/repo");
    EXPECT_FALSE(resolver.canonical("/w/other/x"));
    // /w/wt/src, /w/wt, /w/wt/src/deep/file.c, /w/wt/src/deep, /w/other/x, /w/other, /w: once each.
    EXPECT_EQ(markers.reads, 7);
    EXPECT_EQ(resolver.markers().at("/w/wt"), "/repo");
    EXPECT_EQ(resolver.markers().at("/w"), "");
    resolver.canonical("/w/wt/src/deep/other.c");
    EXPECT_EQ(markers.reads, 8);

    // The limit itself is never examined, nor anything above it.
    EXPECT_FALSE(resolver.canonical("/w/wt/src", std::string("/w/wt")));
    EXPECT_EQ(resolver.canonical("/w/wt/src", std::string("/w")), "/repo/src");
    EXPECT_EQ(resolver.canonical("/w/wt/src", std::string("/")), "/repo/src");
}

TEST(PlacePathMapperTest, CanonicalExaminesAtMostTenFolders) {
    MemoryMarkers markers;
    markers.files["/w/.git"] = "gitdir: /repo/.git/worktrees/w";
    WorktreeResolver resolver = markers.resolver();
    EXPECT_EQ(resolver.canonical("/w/1/2/3/4/5/6/7/8/9"), "/repo/1/2/3/4/5/6/7/8/9");  // /w is the tenth
    EXPECT_FALSE(resolver.canonical("/w/1/2/3/4/5/6/7/8/9/10"));
}

TEST(PlacePathMapperTest, ChangedPathsInAWorktreeBelowTheRootFoldOntoTheRepository) {
    MemoryMarkers markers;
    markers.files["/w/wt/.git"] = "gitdir: /w/main/.git/worktrees/wt";
    markers.files["/w/out/.git"] = "gitdir: /elsewhere/.git/worktrees/out";
    markers.files["/w/self/.git"] = "gitdir: /w/.git/worktrees/self";
    PlacePathMapper mapper(true, false, markers.resolver());
    EXPECT_EQ(mapper.changeComponents("/w", "wt/a.c"), (Parts{"main", "a.c"}));
    EXPECT_EQ(mapper.changeComponents("/w/", "out/a.c"), (Parts{"out", "a.c"}));
    EXPECT_TRUE(mapper.changeComponents("/w", "self").empty());

    PlacePathMapper atRoot(true, false, markers.resolver());
    EXPECT_EQ(atRoot.changeComponents("/", "w/wt/a.c"), (Parts{"w", "main", "a.c"}));
}

TEST(PlacePathMapperTest, GeneratedNamesAreDroppedOnlyWhenEliding) {
    const std::string uuid = "3f2504e0-4f89-41d3-9a66-a1b2c3d4e5f6";
    PlacePathMapper eliding(false, true);
    EXPECT_EQ(eliding.changeComponents("/r", "cache/" + uuid + "/notes.txt"), (Parts{"cache", "notes.txt"}));
    EXPECT_EQ(eliding.changeComponents("/r", "src/Sources/main.swift"), (Parts{"src", "Sources", "main.swift"}));
    EXPECT_EQ(PlacePathMapper::raw().changeComponents("/r", "cache/" + uuid), (Parts{"cache", uuid}));
}

TEST(PlacePathMapperTest, WorkdirsFoldOntoTheirRepository) {
    MemoryMarkers markers;
    markers.files["/w/wt/.git"] = "gitdir: /repo/.git/worktrees/wt";
    PlacePathMapper mapper(true, false, markers.resolver());
    EXPECT_EQ(mapper.workdir("/w/wt"), "/repo");
    EXPECT_EQ(mapper.workdir(" /w/wt/ "), "/repo");
    EXPECT_EQ(mapper.workdir("/p/.claude/worktrees/agent-1"), "/p");
    EXPECT_EQ(mapper.workdir("/p/.claude/worktrees/agent-1/sub"), "/p/sub");
    EXPECT_EQ(mapper.workdir(""), "");
    EXPECT_EQ(mapper.workdir("relative/dir"), "relative/dir");
    EXPECT_EQ(PlacePathMapper::raw().workdir("/w/wt/"), "/w/wt");
}

// Mappers made one after another over one memo: each answers as a mapper of its own would, and
// only a folder the memo has not met is read for.
TEST(PlacePathMapperTest, RememberedWorkdirsAnswerAsTheMapperWouldAndAreReadOnce) {
    MemoryMarkers markers;
    markers.files["/w/wt/.git"] = "gitdir: /repo/.git/worktrees/wt";
    markers.files["/w/fix/.git"] = "gitdir: /other/.git/worktrees/fix";
    struct Case {
        const char* folder;
        bool isFolder;
        const char* expected;
    };
    // A file of that name starts at its folder: "/w/wt" as a file is in no worktree.
    const Case cases[] = {{"/w/wt", false, "/w/wt"},       {"/w/wt", true, "/repo"},
                          {"/w/wt/src", true, "/repo/src"}, {"/w/wt/src/a.c", false, "/repo/src/a.c"},
                          {"/w/fix/src", true, "/other/src"}, {"/plain/dir", true, "/plain/dir"},
                          {" /w/wt/ ", true, "/repo"}};
    auto memo = std::make_shared<PlacePathMapper::WorkdirMemo>();
    auto remembering = [&] {
        PlacePathMapper made(true, false, markers.resolver());
        made.rememberWorkdirs(memo);
        return made;
    };
    PlacePathMapper first = remembering();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.isFolder ? " (folder)" : " (file)"));
        EXPECT_EQ(first.workdir(c.folder, c.isFolder), c.expected);
        EXPECT_EQ(PlacePathMapper(true, false, markers.resolver()).workdir(c.folder, c.isFolder), c.expected);
    }
    markers.reads = 0;
    PlacePathMapper next = remembering();
    for (const Case& c : cases) EXPECT_EQ(next.workdir(c.folder, c.isFolder), c.expected) << c.folder;
    EXPECT_EQ(markers.reads, 0);
    // A folder not met before is worked out and kept.
    EXPECT_EQ(next.workdir("/w/wt/docs"), "/repo/docs");
    EXPECT_GT(markers.reads, 0);
    markers.reads = 0;
    EXPECT_EQ(remembering().workdir("/w/wt/docs"), "/repo/docs");
    EXPECT_EQ(markers.reads, 0);
}

// The same rules on a real tree, read through the platform's regular-file read.
class PlacePathMapperDiskTest : public ::testing::Test {
protected:
    std::string at(const std::string& relative) const { return (folder.path() / relative).string(); }
    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories((folder.path() / relative).parent_path());
        writeFile(folder.path() / relative, text);
    }
    TemporaryDirectory folder;
};

TEST_F(PlacePathMapperDiskTest, AbsoluteAndRelativeGitdirsFold) {
    write("abs/.git", "gitdir: " + at("main") + "/.git/worktrees/abs\n");
    write("rel/.git", "gitdir: ../main/.git/worktrees/rel\n");
    WorktreeResolver resolver;
    EXPECT_EQ(resolver.canonical(at("abs/src")), at("main/src"));
    EXPECT_EQ(resolver.canonical(at("rel/src")), at("main/src"));
}

TEST_F(PlacePathMapperDiskTest, SubmodulesAndCheckoutsAreNoWorktrees) {
    write("repo/sub/.git", "gitdir: ../.git/modules/x\n");
    std::filesystem::create_directories(folder.path() / "checkout/.git");
    WorktreeResolver resolver;
    EXPECT_FALSE(resolver.readMarker(at("repo/sub")));
    EXPECT_FALSE(resolver.canonical(at("repo/sub/file.c")));
    EXPECT_FALSE(resolver.readMarker(at("checkout")));
}

TEST_F(PlacePathMapperDiskTest, OnlySmallRegularFilesAreRead) {
    const std::string line = "gitdir: " + at("main") + "/.git/worktrees/x\n";
    write("exact/.git", line + std::string(1024 - line.size(), '\n'));
    write("over/.git", line + std::string(1025 - line.size(), '\n'));
    write("latin/.git", line + "\xE9\n");
    std::filesystem::create_directories(folder.path() / "fifo");
    ASSERT_EQ(::mkfifo(at("fifo/.git").c_str(), 0600), 0);
    std::filesystem::create_directories(folder.path() / "zero");
    std::filesystem::create_symlink("/dev/zero", folder.path() / "zero/.git");

    WorktreeResolver resolver;
    EXPECT_EQ(resolver.readMarker(at("exact")), at("main"));
    EXPECT_FALSE(resolver.readMarker(at("over")));
    EXPECT_FALSE(resolver.readMarker(at("latin")));
    // Neither blocks nor reads without end.
    EXPECT_FALSE(resolver.readMarker(at("fifo")));
    EXPECT_FALSE(resolver.readMarker(at("zero")));
    EXPECT_FALSE(resolver.canonical(at("fifo/src")));
}

// Two resolvers reading the same files share what one has read; one with a reader of its own,
// or a copy, never does.
TEST_F(PlacePathMapperDiskTest, WorktreeResolverAnswersThroughAnotherReadingTheSameFiles) {
    write("wt/.git", "gitdir: " + at("main") + "/.git/worktrees/wt\n");
    std::filesystem::create_directories(folder.path() / "wt/src/deep");
    WorktreeResolver first;
    EXPECT_EQ(first.canonical(at("wt/src/deep/a.c"), std::nullopt, false), at("main/src/deep/a.c"));

    WorktreeResolver second;
    ASSERT_TRUE(second.answerThrough(first));
    std::uint64_t opens = platform::files::opensTried();
    EXPECT_EQ(second.canonical(at("wt/src/deep/b.c"), std::nullopt, false), at("main/src/deep/b.c"));
    EXPECT_EQ(second.canonical(at("wt/src")), at("main/src"));
    EXPECT_EQ(platform::files::opensTried(), opens);
    // What it reads for the first time, the first one knows from then on.
    EXPECT_FALSE(second.canonical(at("other/x"), at("other")));
    EXPECT_EQ(first.markers().count(at("other/x")), 1u);
    EXPECT_EQ(&second.markers(), &first.markers());

    // A third through the second answers through the first; none through itself or round.
    WorktreeResolver third;
    ASSERT_TRUE(third.answerThrough(second));
    EXPECT_FALSE(first.answerThrough(third));
    EXPECT_FALSE(first.answerThrough(first));
    opens = platform::files::opensTried();
    EXPECT_EQ(third.canonical(at("wt/src/deep")), at("main/src/deep"));
    EXPECT_EQ(platform::files::opensTried(), opens);

    // A copy reads for itself, with the same answers.
    WorktreeResolver copy = second;
    EXPECT_TRUE(copy.markers().empty());
    opens = platform::files::opensTried();
    EXPECT_EQ(copy.canonical(at("wt/src/deep/b.c"), std::nullopt, false), at("main/src/deep/b.c"));
    EXPECT_GT(platform::files::opensTried(), opens);

    // Readers of their own keep their answers apart, either way round.
    MemoryMarkers memory;
    WorktreeResolver own = memory.resolver();
    EXPECT_FALSE(own.readsFiles());
    EXPECT_FALSE(own.answerThrough(first));
    EXPECT_FALSE(WorktreeResolver().answerThrough(own));
    EXPECT_FALSE(own.canonical(at("wt/src")));
    EXPECT_GT(memory.reads, 0);
}

// Paths already standard are given back as they are; every other form is normalised as
// std::filesystem does it.
TEST(PlacePathMapperTest, StandardizedPathsAreLexicallyNormalWithoutATrailingSlash) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/a/b/c.txt", "/a/b/c.txt"}, {"a/b", "a/b"},       {"/a//b/", "/a/b"},     {"/a/./b", "/a/b"},
        {"/a/x/../b", "/a/b"},        {"./a", "a"},          {"/a/b/.", "/a/b"},     {"/", "/"},
        {"//a", "/a"},                {"/a/.hidden", "/a/.hidden"}, {"/a/..b", "/a/..b"}, {"", ""},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(PlacePathMapper::standardized(path), expected) << path;
    const std::string home = PlacePathMapper::standardized("~");
    EXPECT_FALSE(home.empty());
    EXPECT_NE(home, "~");
    EXPECT_EQ(PlacePathMapper::standardized("~/x"), PlacePathMapper::joinPath(home, "x"));
}
