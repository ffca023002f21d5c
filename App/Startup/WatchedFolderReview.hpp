#pragma once

#include <asio/any_io_executor.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/MainTask.hpp"

namespace morrowlake {

// Before a folder is watched for file activity: inotify takes one watch per folder below it, out
// of the user's fs.inotify.max_user_watches, which every program of the user shares. A folder
// whose folders would take more than a quarter of that limit, or a system root ("/", "/usr", …),
// is said and asked about; the onboarding's folder step and the Capture pane both add folders
// through `choose`.
struct WatchedFolderReview {
    // The limit assumed when /proc does not say: the kernel's old default.
    static constexpr std::size_t assumedLimit = 8192;
    static constexpr const char* watchAnyway = "Watch anyway";
    static constexpr const char* title = "Watch this folder?";

    // How many folders are counted at most: a quarter of the limit, the most a folder may take.
    static std::size_t bound(std::optional<std::size_t> limit);
    static bool isSystemRoot(const std::filesystem::path& folder);
    // What to say before watching `folder`, whose count stopped past `bound` or not; nothing
    // when it is cheap and not a system root. The home folder is written "~".
    static std::optional<std::string> warning(const std::filesystem::path& folder, std::size_t folders, bool stopped,
                                              std::optional<std::size_t> limit, const std::filesystem::path& home);
    // The live review: the limit from /proc, the folders counted. Blocking.
    static std::optional<std::string> review(const std::filesystem::path& folder);

    using Reviewer = std::function<std::optional<std::string>(const std::filesystem::path&)>;
    // The folder chooser's picks, each reviewed on `blocking`; one with a warning is kept only
    // when the chooser's confirmation says so. In the chooser's order.
    static MainTask<std::vector<std::filesystem::path>> choose(asio::any_io_executor blocking,
                                                               Reviewer reviewer = &WatchedFolderReview::review);
};

}  // namespace morrowlake
