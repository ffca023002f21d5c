#include "Core/Places/TransientArtifacts.hpp"

#include "Core/Foundation/PathText.hpp"
#include "Core/Places/RootAvailability.hpp"

#include <array>

namespace morrowlake {

namespace {

std::string rootedPrefix(const std::vector<std::string>& parts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += "/" + parts[i];
    return out.empty() ? "/" : out;
}

}  // namespace

std::string_view TransientArtifacts::rawValue(Reason reason) {
    switch (reason) {
    case Reason::worktree: return "worktree";
    case Reason::runs: return "runs";
    case Reason::marker: return "marker";
    case Reason::temporary: return "temporary";
    case Reason::browserProfile: return "browserProfile";
    }
    return "";
}

std::optional<TransientArtifacts::Reason> TransientArtifacts::reasonFromRawValue(std::string_view raw) {
    for (Reason reason : {Reason::worktree, Reason::runs, Reason::marker, Reason::temporary, Reason::browserProfile}) {
        if (rawValue(reason) == raw) return reason;
    }
    return std::nullopt;
}

bool TransientArtifacts::isPurgeable(const Candidate& candidate, const FileManager& fileManager,
                                     const MountTable* mounts) {
    switch (candidate.reason) {
    case Reason::marker:
    case Reason::temporary:
    case Reason::browserProfile: return true;
    case Reason::worktree:
    case Reason::runs: break;
    }
    // An unmounted volume looks like a deleted folder; only purge while the volume is there.
    return VanishedRoots::isPurgeable(candidate.directory, fileManager, mounts);
}

std::optional<std::string> TransientArtifacts::runsContainer(std::string_view path) {
    static constexpr std::array<std::string_view, 3> names{"smoke", "footprint", "owner-shape"};
    std::vector<std::string> parts = PathText::components(path);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] != "runs") continue;
        for (std::string_view name : names) {
            if (parts[i + 1] == name) return rootedPrefix(parts, i + 2);
        }
    }
    return std::nullopt;
}

std::optional<std::pair<size_t, size_t>> TransientArtifacts::worktreeSegment(const std::vector<std::string>& parts) {
    static const std::array<std::vector<std::string>, 3> runs{
        std::vector<std::string>{".claude", "worktrees"},
        std::vector<std::string>{".worktrees"},
        std::vector<std::string>{".git", "worktrees"},
    };
    for (size_t i = 0; i < parts.size(); ++i) {
        for (const std::vector<std::string>& run : runs) {
            if (i + run.size() >= parts.size()) continue;  // the worktree's name must follow
            bool matches = true;
            for (size_t k = 0; k < run.size(); ++k) {
                if (parts[i + k] != run[k]) {
                    matches = false;
                    break;
                }
            }
            if (matches) return std::make_pair(i, i + run.size() + 1);
        }
    }
    return std::nullopt;
}

std::optional<std::string> TransientArtifacts::worktreeDirectory(std::string_view path) {
    std::vector<std::string> parts = PathText::components(path);
    auto segment = worktreeSegment(parts);
    if (!segment) return std::nullopt;
    return rootedPrefix(parts, segment->second);
}

}  // namespace morrowlake
