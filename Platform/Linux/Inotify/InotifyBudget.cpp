#include "Platform/Linux/Inotify/InotifyBudget.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "Platform/Linux/Files/BoundedRead.hpp"

namespace morrowlake::platform::inotify {

std::optional<std::size_t> InotifyBudget::maxUserWatches(const std::filesystem::path& file) {
    std::optional<std::string> text = files::readBounded(file, 64);
    if (!text) return std::nullopt;
    std::size_t value = 0;
    bool digits = false;
    for (char c : *text) {
        if (c < '0' || c > '9') break;
        digits = true;
        value = value * 10 + static_cast<std::size_t>(c - '0');
        if (value > (std::size_t(1) << 40)) return std::nullopt;
    }
    if (!digits || value == 0) return std::nullopt;
    return value;
}

InotifyBudget::FolderCount InotifyBudget::countFolders(const std::string& root, std::size_t bound) {
    FolderCount count;
    struct stat info{};
    if (::lstat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return count;
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        std::string folder = std::move(pending.back());
        pending.pop_back();
        if (++count.folders > bound) {
            count.stopped = true;
            return count;
        }
        DIR* listing = ::opendir(folder.c_str());
        if (listing == nullptr) continue;
        const std::string prefix = folder == "/" ? folder : folder + "/";
        while (dirent* entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            std::string path = prefix + entry->d_name;
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat child{};
                isFolder = ::lstat(path.c_str(), &child) == 0 && S_ISDIR(child.st_mode);
            }
            if (isFolder) pending.push_back(std::move(path));
        }
        ::closedir(listing);
    }
    return count;
}

}  // namespace morrowlake::platform::inotify
