#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Settings/FileManager.hpp"

namespace morrowlake {

class MountTable;

// Directories whose recorded rows are leftovers of throwaway work: agent worktrees,
// test-run folders, marked folders, temporary locations and browser profiles.
struct TransientArtifacts {
    enum class Reason { worktree, runs, marker, temporary, browserProfile };

    struct Candidate {
        std::string directory;
        Reason reason = Reason::marker;
        bool operator==(const Candidate&) const = default;
        auto operator<=>(const Candidate&) const = default;
    };

    static std::string_view rawValue(Reason reason);  // the case name
    static std::optional<Reason> reasonFromRawValue(std::string_view raw);

    // Marker, temporary and browser-profile candidates always; worktrees and run folders only
    // once gone, and on a removable volume (/media/<user>/<name>, /run/media/<user>/<name>,
    // /mnt/<name>) only while it is mounted. No `mounts`: the current mount table.
    static bool isPurgeable(const Candidate& candidate, const FileManager& fileManager = FileManager::standard(),
                            const MountTable* mounts = nullptr);

    // "/" + the components up to the first "runs" directly followed by "smoke", "footprint" or "owner-shape".
    static std::optional<std::string> runsContainer(std::string_view path);

    // "/" + the components up to the worktree's name after ".claude/worktrees", ".worktrees" or
    // ".git/worktrees"; none when no name follows the run.
    static std::optional<std::string> worktreeDirectory(std::string_view path);

    // The first [begin, end) covering such a run and the one name after it.
    static std::optional<std::pair<size_t, size_t>> worktreeSegment(const std::vector<std::string>& components);
};

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::TransientArtifacts::Candidate> {
    size_t operator()(const morrowlake::TransientArtifacts::Candidate& candidate) const noexcept {
        return std::hash<std::string>{}(candidate.directory) * 31 + static_cast<size_t>(candidate.reason);
    }
};
