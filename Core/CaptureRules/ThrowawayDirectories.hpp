#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace morrowlake {

// Tells whether a path lies inside a folder marked as throwaway. Answers of the probe
// are cached per directory for the prober's lifetime; safe to share between threads.
class ThrowawayDirectories {
public:
    using Probe = std::function<bool(const std::string& directory)>;
    static constexpr int maxDirectoriesExamined = 24;

    explicit ThrowawayDirectories(Probe probe);

    // Walking up from the path itself, the first directory strictly below `limit` for which
    // the probe holds; none when the path is not below the limit. Looks at no more than
    // 24 directories and never at the limit or above it.
    std::optional<std::string> container(std::string_view path, std::string_view limit) const;

    // A prober answering true for a folder holding the throwaway marker or an entry
    // "Local State" (a browser profile).
    static std::shared_ptr<ThrowawayDirectories> live();

private:
    bool probed(const std::string& directory) const;

    Probe probe_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, bool> cache_;
};

}  // namespace morrowlake
