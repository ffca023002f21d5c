#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace morrowlake::platform::inotify {

// What a recursive watch of a folder would cost, before it is made: inotify takes one watch per
// folder, out of the user's fs.inotify.max_user_watches.
struct InotifyBudget {
    static constexpr const char* limitFile = "/proc/sys/fs/inotify/max_user_watches";

    // The user's limit; nothing when it cannot be read.
    static std::optional<std::size_t> maxUserWatches(const std::filesystem::path& file = limitFile);

    struct FolderCount {
        std::size_t folders = 0;  // the folder itself and every folder below it, links not followed
        bool stopped = false;     // more than the bound: `folders` is a lower bound
    };
    // Counts folders at and below `root` until more than `bound` are seen. Unreadable folders
    // count, their insides do not. Blocking: never on the main thread.
    static FolderCount countFolders(const std::string& root, std::size_t bound);
};

}  // namespace morrowlake::platform::inotify
