#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morrowlake {

// Folds paths inside git worktrees onto the main repository, by the `gitdir:` line of the
// worktree's `.git` file. Remembers every folder it read for its own lifetime.
class WorktreeResolver {
public:
    // Reads at most `limit` bytes of a regular file; none for anything else.
    using FileReader = std::function<std::optional<std::string>(const std::string& path, std::size_t limit)>;

    static constexpr int maximumDepth = 10;
    static constexpr std::size_t maximumMarkerBytes = 1024;

    // Reads `.git` files with platform::files::readRegularFile.
    WorktreeResolver();
    explicit WorktreeResolver(FileReader reader);
    // A copy answers on its own, never through another resolver.
    WorktreeResolver(const WorktreeResolver& other);
    WorktreeResolver& operator=(const WorktreeResolver& other);
    WorktreeResolver(WorktreeResolver&&) = default;
    WorktreeResolver& operator=(WorktreeResolver&&) = default;

    // Whether it reads with platform::files::readRegularFile, as the default one does.
    bool readsFiles() const { return readsFiles_; }
    // From now on answers through `other` (which must outlive it and its moves) when both
    // read with platform::files::readRegularFile, so the `.git` files one has read are not
    // read again for the other; true when it does.
    bool answerThrough(WorktreeResolver& other);

    // The path moved onto its repository, or none when it is in no worktree. With a limit,
    // only folders below it are examined (the limit itself is not). A file (`isFolder` false)
    // holds no `.git` file: the examination starts at its folder.
    std::optional<std::string> canonical(std::string_view path, const std::optional<std::string>& notAbove = std::nullopt,
                                         bool isFolder = true);
    // The repository named by the folder's `.git` file (cached).
    std::optional<std::string> repository(std::string_view folder);
    // Reads the folder's `.git` file: a regular file of at most maximumMarkerBytes of UTF-8.
    std::optional<std::string> readMarker(std::string_view folder) const;
    // The repository of a `gitdir:` line that points into "<repository>/.git/worktrees/".
    static std::optional<std::string> repository(std::string_view marker, std::string_view directory);

    // While set, a folder it tells holds no `.git` entry is taken to hold no marker without
    // a read (through another resolver, that one's is asked), `start` telling whether the
    // folder is where a walk starts. Callers set it for one walk.
    using Absent = std::function<bool(const std::string& folder, bool start)>;
    void setAbsent(const Absent* absent) { absent_ = absent; }

    // Folder to repository; "" for none.
    const std::unordered_map<std::string, std::string>& markers() const {
        return through_ ? through_->markers() : markers_;
    }

private:
    std::optional<std::string> nearestRepository(const std::string& folder, bool start = false);
    // The answer for `folder` with `examined` steps of the walk already taken.
    std::optional<std::string> walk(std::string folder, const std::optional<std::string>& notAbove, int examined);

    FileReader reader_;
    bool readsFiles_ = false;
    WorktreeResolver* through_ = nullptr;
    const Absent* absent_ = nullptr;
    std::unordered_map<std::string, std::string> markers_;
    // A file's folder (after the limit, if any) to that folder's answer for its files.
    std::unordered_map<std::string, std::optional<std::string>> fileFolders_;
    std::string walkKey_, walkFolder_;
};

// The place components of changed paths and the canonical form of agent working folders:
// worktrees folded onto their repository and generated-looking names dropped. Keep one
// mapper for a whole build; its caches never expire.
class PlacePathMapper {
public:
    PlacePathMapper(bool foldsWorktrees, bool elidesGeneratedNames, WorktreeResolver worktrees = {});

    // Folds worktrees and elides generated names.
    static PlacePathMapper standard();
    // Only splits paths.
    static PlacePathMapper raw();

    // The components of a changed path below the root; for a file only its folders are
    // read for worktree markers.
    std::vector<std::string> changeComponents(std::string_view root, std::string_view relative, bool isFolder = true);
    // The canonical text of an agent's working folder; of a file (`isFolder` false) only its
    // folders are read for worktree markers.
    std::string workdir(std::string_view folder, bool isFolder = true);
    // `workdir`'s answers by the folder's text, a file's marked apart from a folder's.
    using WorkdirMemo = std::unordered_map<std::string, std::string>;
    // From now on `workdir` answers from `memo` where it holds the folder and keeps there what it
    // works out: mappers made alike one after another then read each `.git` file once. The answers
    // are as old as the memo; its holder decides how long they stand.
    void rememberWorkdirs(std::shared_ptr<WorkdirMemo> memo) { workdirs_ = std::move(memo); }

    bool foldsWorktrees() const { return foldsWorktrees_; }
    bool elidesGeneratedNames() const { return elidesGeneratedNames_; }
    WorktreeResolver& worktrees() { return worktrees_; }
    const WorktreeResolver& worktrees() const { return worktrees_; }

    // Components with empty, "." and ".." pieces dropped.
    static std::vector<std::string> splitPath(std::string_view path);
    // "/" stays "/"; below the root "/" a path is "/" + relative, not "//" + relative.
    static std::string joinPath(std::string_view folder, std::string_view relative);
    // Tilde expanded, lexically normal ("." and ".." resolved, repeated slashes folded),
    // no trailing slash.
    static std::string standardized(std::string_view path);

private:
    bool foldsWorktrees_;
    bool elidesGeneratedNames_;
    WorktreeResolver worktrees_;
    std::shared_ptr<WorkdirMemo> workdirs_;
};

}  // namespace morrowlake
