#include "Core/Places/TransientArtifacts.hpp"

#include <gtest/gtest.h>

#include <set>

#include "Core/Places/MountTable.hpp"

namespace morrowlake {
namespace {

using Reason = TransientArtifacts::Reason;

class FakeFileManager final : public FileManager {
public:
    explicit FakeFileManager(std::set<std::string> existing) : existing_(std::move(existing)) {}
    bool fileExists(const std::string& path) const override { return existing_.count(path) > 0; }

private:
    std::set<std::string> existing_;
};

TEST(TransientArtifactsTest, WorktreeDirectoryAndSegment) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/r/.claude/worktrees/feat/src/a.c", "/r/.claude/worktrees/feat"},
        {"/r/.worktrees/wt/x", "/r/.worktrees/wt"},
        {"/repo/.git/worktrees/wt", "/repo/.git/worktrees/wt"},
        {"/r/.claude/worktrees", std::nullopt},  // no worktree name follows
        {"/r/worktrees/x", std::nullopt},
        {"/r/.claude/x/worktrees/y", std::nullopt},
        {"r//.worktrees//wt/", "/r/.worktrees/wt"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(TransientArtifacts::worktreeDirectory(path), expected) << path;

    using Parts = std::vector<std::string>;
    using Range = std::optional<std::pair<size_t, size_t>>;
    EXPECT_EQ(TransientArtifacts::worktreeSegment(Parts{".claude", "worktrees", "feature-x", "src", "main.c"}),
              Range(std::make_pair(0u, 3u)));
    EXPECT_EQ(TransientArtifacts::worktreeSegment(Parts{"a", ".worktrees", "w"}), Range(std::make_pair(1u, 3u)));
    EXPECT_EQ(TransientArtifacts::worktreeSegment(Parts{".claude", "worktrees"}), std::nullopt);
    EXPECT_EQ(TransientArtifacts::worktreeSegment(Parts{}), std::nullopt);
}

TEST(TransientArtifactsTest, RunsContainer) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/w/proj/runs/smoke/2024/out.txt", "/w/proj/runs/smoke"},
        {"/w/runs/footprint", "/w/runs/footprint"},
        {"/w/runs/owner-shape/x", "/w/runs/owner-shape"},
        {"/w/runs/other/smoke", std::nullopt},
        {"/w/runs", std::nullopt},
        {"/w/myruns/smoke", std::nullopt},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(TransientArtifacts::runsContainer(path), expected) << path;
}

TEST(TransientArtifactsTest, IsPurgeable) {
    const FakeFileManager files({"/home/u/live", "/media/u/Backup"});
    const MountTable mounts({{"/", "ext4"}, {"/media/u/Backup", "vfat"}}, "/home/u");
    struct Case {
        TransientArtifacts::Candidate candidate;
        bool purgeable;
    };
    const Case cases[] = {
        {{"/home/u/live", Reason::marker}, true},
        {{"/home/u/live", Reason::temporary}, true},
        {{"/home/u/live", Reason::browserProfile}, true},
        {{"/home/u/live", Reason::worktree}, false},
        {{"/home/u/gone", Reason::worktree}, true},
        {{"/home/u/gone", Reason::runs}, true},
        {{"/media/u/Backup/gone", Reason::runs}, true},
        {{"/media/u/Unmounted/gone", Reason::worktree}, false},
        {{"/mnt/away/gone", Reason::worktree}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TransientArtifacts::isPurgeable(c.candidate, files, &mounts), c.purgeable) << c.candidate.directory;
    }
}

TEST(TransientArtifactsTest, ReasonRawValues) {
    for (auto [reason, raw] : {std::pair{Reason::worktree, "worktree"}, std::pair{Reason::runs, "runs"},
                               std::pair{Reason::marker, "marker"}, std::pair{Reason::temporary, "temporary"},
                               std::pair{Reason::browserProfile, "browserProfile"}}) {
        EXPECT_EQ(TransientArtifacts::rawValue(reason), raw);
        EXPECT_EQ(TransientArtifacts::reasonFromRawValue(raw), reason);
    }
}

}  // namespace
}  // namespace morrowlake
