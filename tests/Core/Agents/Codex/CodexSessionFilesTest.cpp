#include "Core/Agents/Codex/CodexSessionFiles.hpp"

#include <gtest/gtest.h>

#include "Support/CodexSessionFixtures.hpp"
#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using namespace morrowlake::testing::codex;
namespace fs = std::filesystem;

namespace {

class CodexSessionFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root);
        // What Codex writes, and what must never be read as a session.
        write(root / "2025/01/02/rollout-b.jsonl", sessionMeta(t0, "/srv/a", "b"));
        write(root / "2025/01/02/rollout-a.jsonl", sessionMeta(t0, "/srv/a", "a"));
        write(root / "2024/12/15/rollout-old.jsonl", sessionMeta(t0, "/srv/a", "old"));
        write(root / "2025/01/02/.rollout-hidden.jsonl", "{}\n");
        write(root / ".cache/2025/rollout-inside-hidden.jsonl", "{}\n");
        write(root / "2025/01/02/rollout-c.json", "{}\n");
        write(root / "2025/01/02/rollout-d.JSONL", "{}\n");
        write(outside.path() / "rollout-out.jsonl", "{}\n");
        fs::create_symlink(outside.path() / "rollout-out.jsonl", root / "2025/01/02/rollout-link.jsonl");
        fs::create_symlink(outside.path(), root / "linked-folder");
    }

    morrowlake::testing::TemporaryDirectory tree, outside;
    fs::path root = tree.path() / "sessions";
    std::string folder = fs::canonical(tree.path()).string() + "/sessions";
};

}  // namespace

TEST_F(CodexSessionFilesTest, ListsOnlyVisibleSessionFilesOfTheTreeSortedByPath) {
    std::vector<std::string> names;
    for (const auto& entry : CodexSessionFiles::sessionFiles(root)) {
        names.push_back(entry.file.string().substr(folder.size() + 1));
        EXPECT_TRUE(entry.modified.has_value());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"2024/12/15/rollout-old.jsonl", "2025/01/02/rollout-a.jsonl",
                                               "2025/01/02/rollout-b.jsonl"}));
    EXPECT_TRUE(CodexSessionFiles::sessionFiles(tree.path() / "missing").empty());
}

TEST_F(CodexSessionFilesTest, RecentFilesAreThoseModifiedAtOrAfterTheBound) {
    setModified(root / "2025/01/02/rollout-a.jsonl", 1'700'000'000);
    setModified(root / "2025/01/02/rollout-b.jsonl", 1'699'999'999);
    setModified(root / "2024/12/15/rollout-old.jsonl", 1'600'000'000);
    setModified(root / "2025/01/02/.rollout-hidden.jsonl", 1'800'000'000);
    EXPECT_EQ(CodexSessionFiles::recentFiles(root, 1'700'000'000),
              (std::vector<std::string>{"2025/01/02/rollout-a.jsonl"}));
    EXPECT_EQ(CodexSessionFiles::recentFiles(root, 1'800'000'001), std::vector<std::string>{});
    EXPECT_TRUE(CodexSessionFiles::recentFiles(tree.path() / "missing", 0).empty());
}

TEST_F(CodexSessionFilesTest, StateKeysAreRelativeToTheResolvedFolder) {
    EXPECT_EQ(CodexSessionFiles::stateKey(root / "2025/01/02/rollout-a.jsonl", folder),
              "codex.file.2025/01/02/rollout-a.jsonl");
    // A file reached through a link that leads elsewhere goes by its last component.
    EXPECT_EQ(CodexSessionFiles::stateKey(root / "2025/01/02/rollout-link.jsonl", folder),
              "codex.file.rollout-link.jsonl");
    EXPECT_FALSE(CodexSessionFiles::isInside(root / "2025/01/02/rollout-link.jsonl", folder));
    EXPECT_TRUE(CodexSessionFiles::isInside(root / "2025/01/02/rollout-a.jsonl", folder));
    EXPECT_FALSE(CodexSessionFiles::isInside(root, folder));
    EXPECT_EQ(CodexSessionFiles::fileSize(root / "2025/01/02/rollout-a.jsonl"),
              static_cast<int64_t>(sessionMeta(t0, "/srv/a", "a").size()));
    EXPECT_EQ(CodexSessionFiles::fileSize(root / "gone.jsonl"), 0);
}
