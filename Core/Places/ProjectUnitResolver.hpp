#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/Places/MountTable.hpp"
#include "Core/Places/PlacePathMapper.hpp"
#include "Core/Places/ProjectBoundaries.hpp"

namespace morrowlake {

// The unit a path belongs to (the outermost project boundary between its top and the path,
// else the path itself) and the place components of a web address. Made per build; every
// answer is remembered while it lives.
class ProjectUnitResolver {
public:
    static constexpr int maximumWalk = 64;

    // No mount table: the current one is read on first need.
    explicit ProjectUnitResolver(ProjectBoundaries boundaries, std::shared_ptr<const MountTable> mounts = nullptr);

    // With a root the walk stops at it; without one at the home folder for paths below it,
    // else at the path's mount point. Folders on network or FUSE mounts are tested only
    // below a watched root on them. A file (`isFolder` false) is never opened: the walk
    // starts at its folder, the file counting as the walk's first step. Folders are listed
    // from the top down, and none below the first boundary.
    std::string unit(std::string_view path, const std::optional<std::string>& root = std::nullopt, bool isFolder = true);
    // The worktree-folded working folder of an absolute or "~" path; others unchanged. A
    // file's own name is never read as a folder.
    std::string repositoryPath(std::string_view path, bool isFolder = true);
    // Host (lower-cased, no "www.") and, for known sites, the repository, project, design
    // file or document; none when the text is no address with a host.
    static std::optional<std::vector<std::string>> website(std::string_view address);

    // The boundary test of one folder of a walk: folders the walk may not list (see above)
    // count only by their name as document packages. A file (`isFolder` false) never does.
    bool isBoundary(const std::string& folder, const std::optional<std::string>& root, bool isFolder = true);

    // Runs `fold`, a worktree folding through `worktrees()`, so that a folder a listing of
    // this resolver saw whole without `.git` is not opened for one. A walk's start folder
    // that the next unit walk would list anyway (the one above it walked by the latest walk,
    // below its top with no boundary) is listed first for it.
    template <class Fold>
    auto foldingAfterListings(Fold&& fold) {
        const WorktreeResolver::Absent absent = [this](const std::string& folder, bool start) {
            return knownWithoutGit(folder, start);
        };
        struct Reset {
            WorktreeResolver& worktrees;
            ~Reset() { worktrees.setAbsent(nullptr); }
        } reset{worktrees()};
        worktrees().setAbsent(&absent);
        return fold();
    }

    ProjectBoundaries& boundaries() { return boundaries_; }
    // What repositoryPath folds worktrees with.
    WorktreeResolver& worktrees() { return worktrees_.worktrees(); }
    const MountTable& mounts();

private:
    struct Key {
        std::optional<std::string> root;
        std::string path;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    // A walk with a root may list remote folders below it that one without may not, so
    // their chains are kept apart even where both stop at the same top.
    struct AncestorKey {
        uint32_t top = 0;  // the walk's top among `tops_`: a few long texts stand for every walk
        std::string folder;
        bool rooted = false;
        bool operator==(const AncestorKey&) const = default;
    };
    struct AncestorKeyHash {
        std::size_t operator()(const AncestorKey& key) const noexcept;
    };
    struct Boundary {
        std::optional<std::string> path;
        int depth = 0;
    };

    bool knownWithoutGit(const std::string& folder, bool start);

    ProjectBoundaries boundaries_;
    std::shared_ptr<const MountTable> mounts_;
    std::unordered_map<Key, std::string, KeyHash> cache_;
    std::unordered_map<AncestorKey, Boundary, AncestorKeyHash> ancestors_;
    std::unordered_map<std::string, uint32_t> tops_;
    // The latest root asked with, its standard form and its top's number.
    std::optional<std::string> lastRoot_, lastWalkRoot_;
    uint32_t lastRootTop_ = 0;
    // The top and kind of the latest walk.
    std::optional<uint32_t> lastWalkTop_;
    bool lastWalkRooted_ = false;
    // Reused by every walk: the trail's folders by their length in the walk's path, and the
    // key a folder is looked up by.
    std::vector<size_t> trail_;
    AncestorKey lookup_;
    PlacePathMapper worktrees_;
};

}  // namespace morrowlake
