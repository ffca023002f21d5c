#include "Core/Places/ProjectUnitResolver.hpp"

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

namespace {

using Parts = std::vector<std::string>;

// Real folders, the real marker scan, a record of every folder listed and a mount table
// of the test's making.
class ProjectUnitResolverTest : public ::testing::Test {
protected:
    std::string at(const std::string& relative = "") const {
        return relative.empty() ? folder.path().string() : (folder.path() / relative).string();
    }
    void marker(const std::string& relative, const std::string& name = ".git") const {
        std::filesystem::create_directories(folder.path() / relative);
        writeFile(folder.path() / relative / name, "");
    }
    ProjectBoundaries countingBoundaries() {
        return ProjectBoundaries([this](const std::string& path) {
            listed.push_back(path);
            return ProjectBoundaries::readMarkers(path);
        });
    }
    ProjectUnitResolver resolver(std::vector<MountTable::Mount> mounts = {{"/", "ext4"}}, std::string home = "/nonexistent-home") {
        return ProjectUnitResolver(countingBoundaries(), std::make_shared<MountTable>(std::move(mounts), std::move(home)));
    }

    TemporaryDirectory folder;
    std::vector<std::string> listed;
};

}  // namespace

TEST_F(ProjectUnitResolverTest, TheUnitIsTheOutermostBoundaryBelowTheRoot) {
    marker("a");
    marker("a/b", "package.json");
    ProjectUnitResolver units = resolver();
    EXPECT_EQ(units.unit(at("a/b/c/file.txt"), at()), at("a"));
    EXPECT_EQ(units.unit(at("x/./y.txt"), at()), at("x/y.txt"));
    EXPECT_EQ(units.unit(at("x//z/../y.txt"), at()), at("x/y.txt"));
}

TEST_F(ProjectUnitResolverTest, ARootThatIsARepositoryHoldsEveryPath) {
    marker("");
    ProjectUnitResolver units = resolver();
    EXPECT_EQ(units.unit(at("deep/er/file.c"), at()), at());
    EXPECT_EQ(units.unit(at("top.c"), at() + "/"), at());
}

TEST_F(ProjectUnitResolverTest, AnswersAndWalkedAncestorsAreRemembered) {
    marker("a");
    ProjectUnitResolver units = resolver();
    EXPECT_EQ(units.unit(at("a/b/c.txt"), at()), at("a"));
    // From the root down to the first boundary: nothing inside it is listed.
    const std::vector<std::string> first{at(), at("a")};
    EXPECT_EQ(listed, first);
    EXPECT_EQ(units.unit(at("a/b/c.txt"), at()), at("a"));
    EXPECT_EQ(listed, first);
    // The walk meets a/b, remembered inside a, before anything is listed.
    EXPECT_EQ(units.unit(at("a/b/d.txt"), at()), at("a"));
    EXPECT_EQ(listed, first);
}

TEST_F(ProjectUnitResolverTest, AWalkExaminesAtMost64FoldersAndRemembersNoPartialChain) {
    std::string path;
    for (int level = 1; level <= 70; ++level) path += (path.empty() ? "" : "/") + ("l" + std::to_string(level));
    auto prefix = [&](int levels) {
        std::string result;
        for (int level = 1; level <= levels; ++level) result += (result.empty() ? "" : "/") + ("l" + std::to_string(level));
        return result;
    };
    marker(prefix(3));
    marker(prefix(20));
    ProjectUnitResolver units = resolver();
    // From l70 up: l70 ... l7 are the 64 folders, so l3 is out of reach; l7 ... l20 are
    // listed, from the top of the walk down to its first boundary.
    EXPECT_EQ(units.unit(at(path), at()), at(prefix(20)));
    EXPECT_EQ(listed.size(), 14u);
    EXPECT_EQ(listed.front(), at(prefix(7)));
    EXPECT_EQ(units.unit(at(path), at()), at(prefix(20)));
    EXPECT_EQ(listed.size(), 14u);
    // Had the cut walk been remembered, l30 would stop at l20.
    EXPECT_EQ(units.unit(at(prefix(30) + "/x.txt"), at()), at(prefix(3)));
}

TEST_F(ProjectUnitResolverTest, ARootlessWalkStopsAtTheHomeFolderAndProbesIt) {
    marker("home");
    marker("home/docs/proj", "Cargo.toml");
    ProjectUnitResolver units = resolver({{"/", "ext4"}}, at("home"));
    EXPECT_EQ(units.unit(at("home/docs/proj/notes.md")), at("home"));
    EXPECT_EQ(units.unit("file://" + at("home/docs/letter.txt")), at("home"));
    EXPECT_NE(std::find(listed.begin(), listed.end(), at("home")), listed.end());
    // Nothing above the home folder is read.
    for (const std::string& folderListed : listed) EXPECT_TRUE(folderListed.starts_with(at("home"))) << folderListed;
}

TEST_F(ProjectUnitResolverTest, ARootlessWalkOutsideHomeStopsAtItsMountPoint) {
    marker("outer");
    std::filesystem::create_directories(folder.path() / "outer/disk/doc");
    ProjectUnitResolver units = resolver({{"/", "ext4"}, {at("outer/disk"), "ext4"}});
    EXPECT_EQ(units.unit(at("outer/disk/doc/a.txt")), at("outer/disk/doc/a.txt"));
    EXPECT_EQ(listed.front(), at("outer/disk"));
    for (const std::string& folderListed : listed) EXPECT_TRUE(folderListed.starts_with(at("outer/disk"))) << folderListed;
    // Off that mount, the walk goes up to "/" and finds the repository.
    EXPECT_EQ(units.unit(at("outer/other/a.txt")), at("outer"));
}

TEST_F(ProjectUnitResolverTest, NetworkAndFuseMountsAreListedOnlyBelowAWatchedRootOnThem) {
    marker("remote/proj");
    const std::vector<MountTable::Mount> mounts{{"/", "ext4"}, {at("remote"), "fuse.sshfs"}};
    ProjectUnitResolver units = resolver(mounts, at("home"));
    EXPECT_EQ(units.unit(at("remote/proj/file.txt")), at("remote/proj/file.txt"));
    EXPECT_EQ(units.unit(at("remote/proj/file.txt"), std::string("/")), at("remote/proj/file.txt"));
    for (const std::string& folderListed : listed) EXPECT_FALSE(folderListed.starts_with(at("remote"))) << folderListed;
    // Still by name: a document package needs no listing.
    EXPECT_EQ(units.unit(at("remote/Talk.key/slide.xml")), at("remote/Talk.key"));

    listed.clear();
    EXPECT_EQ(units.unit(at("remote/proj/file.txt"), at("remote")), at("remote/proj"));
    EXPECT_FALSE(listed.empty());
}

// Random trees of folders with markers, asked in a random order through one resolver (its
// memo of walked folders taking part): every answer is the outermost marked folder between
// the root and the path, else the path; no folder is listed twice, none inside a boundary.
TEST_F(ProjectUnitResolverTest, EveryAnswerIsTheOutermostBoundaryAndNothingInsideOneIsListed) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        const std::string tree = "t" + std::to_string(seed);
        std::vector<std::string> folders{tree};
        std::set<std::string> marked;
        for (int i = 0; i < 40; ++i) {
            const std::string& parent = folders[random() % folders.size()];
            if (std::count(parent.begin(), parent.end(), '/') >= 6) continue;
            folders.push_back(parent + "/d" + std::to_string(i));
        }
        for (const std::string& relative : folders) {
            std::filesystem::create_directories(folder.path() / relative);
            if (relative != tree && random() % 4 == 0) {
                marker(relative, random() % 2 ? ".git" : "package.json");
                marked.insert(at(relative));
            }
        }
        struct Ask {
            std::string path;
            bool isFolder;
        };
        std::vector<Ask> asks;
        for (const std::string& relative : folders) {
            asks.push_back({at(relative), true});
            asks.push_back({at(relative + "/f.txt"), false});
        }
        std::shuffle(asks.begin(), asks.end(), random);

        listed.clear();
        ProjectUnitResolver units = resolver();
        for (const Ask& ask : asks) {
            // The first marked folder from the root down, else the path itself.
            std::string expected = ask.path;
            const std::string start = ask.isFolder ? ask.path : std::filesystem::path(ask.path).parent_path().string();
            for (std::string walked = at(tree); ; ) {
                if (marked.contains(walked)) {
                    expected = walked;
                    break;
                }
                if (walked == start) break;
                const size_t next = start.find('/', walked.size() + 1);
                walked = start.substr(0, next);
            }
            EXPECT_EQ(units.unit(ask.path, at(tree), ask.isFolder), expected) << "seed " << seed << ": " << ask.path;
        }
        const std::set<std::string> distinct(listed.begin(), listed.end());
        EXPECT_EQ(distinct.size(), listed.size()) << "seed " << seed;
        for (const std::string& path : listed) {
            for (const std::string& boundary : marked)
                EXPECT_FALSE(path.starts_with(boundary + "/")) << "seed " << seed << ": " << path << " inside " << boundary;
        }
    }
}

TEST_F(ProjectUnitResolverTest, RepositoryPathFoldsOnlyPaths) {
    std::filesystem::create_directories(folder.path() / "wt");
    writeFile(folder.path() / "wt/.git", "gitdir: " + at("main") + "/.git/worktrees/wt\n");
    ProjectUnitResolver units = resolver();
    EXPECT_EQ(units.repositoryPath(at("wt")), at("main"));
    EXPECT_EQ(units.repositoryPath("relative/wt"), "relative/wt");
}

TEST(ProjectUnitResolverWebsiteTest, SitesGiveTheirHostAndKnownUnits) {
    struct Case {
        const char* address;
        std::optional<Parts> parts;
    };
    const Case cases[] = {
        {"https://github.com/owner/repo/pull/3?x=1", Parts{"github.com", "owner/repo"}},
        {"https://www.GitHub.com/owner/repo", Parts{"github.com", "owner/repo"}},
        {"https://github.com/owner", Parts{"github.com"}},
        {"https://github.com/settings/profile", Parts{"github.com"}},
        {"https://gitlab.com/group/app/-/issues", Parts{"gitlab.com", "group/app"}},
        {"https://bitbucket.org/team/code", Parts{"bitbucket.org", "team/code"}},
        {"https://linear.app/acme/project/launch-1a2b/overview", Parts{"linear.app", "acme/launch-1a2b"}},
        {"https://linear.app/acme/issue/ACM-1", Parts{"linear.app"}},
        {"https://www.figma.com/file/AbC123/Design", Parts{"figma.com", "AbC123"}},
        {"https://figma.com/community/file/1", Parts{"figma.com"}},
        {"https://docs.google.com/document/d/1xYz/edit", Parts{"docs.google.com", "document/1xYz"}},
        {"https://docs.google.com/spreadsheets/u/0", Parts{"docs.google.com"}},
        {"https://user:secret@example.org:8443/a/b", Parts{"example.org"}},
        {"https://wwwx.example.org/", Parts{"wwwx.example.org"}},
        {"https://github.com/owner%20x/repo", Parts{"github.com", "owner x/repo"}},
        {"http://[::1]:8080/a", Parts{"[::1]"}},
        {"file:///Users/me/a.txt", std::nullopt},
        {"not an address", std::nullopt},
        {"mailto:me@example.org", std::nullopt},
        {"https://", std::nullopt},
        {"https://host:port/", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ProjectUnitResolver::website(c.address), c.parts) << c.address;
}
