#include "App/Startup/WatchedFolderReview.hpp"

#include <algorithm>

#include "App/Shell/ServiceThreads.hpp"
#include "App/Startup/Permissions.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Log.hpp"
#include "Platform/Linux/Inotify/InotifyBudget.hpp"

namespace morrowlake {

namespace {

using platform::inotify::InotifyBudget;

// The folders whose watch would follow the system itself rather than someone's work.
constexpr const char* systemRoots[] = {"/",     "/bin",  "/boot", "/dev", "/etc", "/home", "/lib",
                                       "/lib32", "/lib64", "/media", "/mnt", "/opt",  "/proc", "/root",
                                       "/run",  "/sbin", "/snap", "/srv", "/sys",  "/tmp",  "/usr", "/var"};

// The folder without a trailing "/" ("/" itself stays).
std::string plainPath(const std::filesystem::path& folder) {
    std::string path = folder.lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string shownFolder(const std::filesystem::path& folder, const std::filesystem::path& home) {
    const std::string path = plainPath(folder);
    const std::string base = home.lexically_normal().string();
    if (!base.empty() && base != "/") {
        if (path == base) return "~";
        if (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/')
            return "~" + path.substr(base.size());
    }
    return path;
}

}  // namespace

std::size_t WatchedFolderReview::bound(std::optional<std::size_t> limit) {
    return std::max<std::size_t>(1, limit.value_or(assumedLimit) / 4);
}

bool WatchedFolderReview::isSystemRoot(const std::filesystem::path& folder) {
    const std::string path = plainPath(folder);
    return std::find(std::begin(systemRoots), std::end(systemRoots), path) != std::end(systemRoots);
}

std::optional<std::string> WatchedFolderReview::warning(const std::filesystem::path& folder, std::size_t folders,
                                                        bool stopped, std::optional<std::size_t> limit,
                                                        const std::filesystem::path& home) {
    const bool root = isSystemRoot(folder);
    const bool costly = stopped || folders > bound(limit);
    if (!root && !costly) return std::nullopt;
    const std::string shown = "\u201c" + shownFolder(folder, home) + "\u201d";
    const std::string amount =
        stopped ? "more than " + std::to_string(bound(limit)) : std::to_string(folders);
    const std::string watches = amount + " of your " + std::to_string(limit.value_or(assumedLimit)) +
                                " inotify watches (fs.inotify.max_user_watches)";
    std::string text;
    if (root) {
        text = shown + " is a system folder: watching it follows file changes all over the system and takes " +
               watches + ", which every program you run shares.";
    } else {
        text = "Watching " + shown + " takes " + watches +
               ", more than a quarter of them: other programs and your other watched folders may run short.";
    }
    return text + " Watch it anyway?";
}

std::optional<std::string> WatchedFolderReview::review(const std::filesystem::path& folder) {
    const std::optional<std::size_t> limit = InotifyBudget::maxUserWatches();
    const InotifyBudget::FolderCount count = InotifyBudget::countFolders(folder.string(), bound(limit));
    return warning(folder, count.folders, count.stopped, limit, AppPaths::homeDirectory());
}

MainTask<std::vector<std::filesystem::path>> WatchedFolderReview::choose(asio::any_io_executor blocking,
                                                                         Reviewer reviewer) {
    std::vector<std::filesystem::path> chosen = Permissions::chooseFolders();
    std::vector<std::filesystem::path> kept;
    for (const std::filesystem::path& folder : chosen) {
        auto review = [reviewer, folder] { return reviewer(folder); };
        MainTask<std::optional<std::string>> reviewing = offMainThread(blocking, std::move(review));
        std::optional<std::string> said = co_await std::move(reviewing);
        if (said && !Permissions::confirmWatching(folder, *said)) {
            Log::app().notice("A folder was not added: watching it would cost too many inotify watches");
            continue;
        }
        kept.push_back(folder);
    }
    co_return kept;
}

}  // namespace morrowlake
