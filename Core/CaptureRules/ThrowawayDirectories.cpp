#include "Core/CaptureRules/ThrowawayDirectories.hpp"

#include <sys/stat.h>

#include <vector>

#include "Core/CaptureRules/ThrowawayMarker.hpp"

namespace morrowlake {

namespace {

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string joined(const std::vector<std::string_view>& parts, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i) {
        path += '/';
        path += parts[i];
    }
    return path.empty() ? "/" : path;
}

}  // namespace

ThrowawayDirectories::ThrowawayDirectories(Probe probe) : probe_(std::move(probe)) {}

bool ThrowawayDirectories::probed(const std::string& directory) const {
    {
        std::lock_guard lock(mutex_);
        if (auto found = cache_.find(directory); found != cache_.end()) return found->second;
    }
    // The probe touches the file system; other threads need not wait for it.
    bool answer = probe_ && probe_(directory);
    std::lock_guard lock(mutex_);
    return cache_.emplace(directory, answer).first->second;
}

std::optional<std::string> ThrowawayDirectories::container(std::string_view path, std::string_view limit) const {
    std::vector<std::string_view> pathParts = components(path);
    std::vector<std::string_view> limitParts = components(limit);
    if (pathParts.size() <= limitParts.size()) return std::nullopt;
    for (size_t i = 0; i < limitParts.size(); ++i) {
        if (pathParts[i] != limitParts[i]) return std::nullopt;
    }
    int examined = 0;
    for (size_t count = pathParts.size(); count > limitParts.size() && examined < maxDirectoriesExamined;
         --count, ++examined) {
        std::string directory = joined(pathParts, count);
        if (probed(directory)) return directory;
    }
    return std::nullopt;
}

std::shared_ptr<ThrowawayDirectories> ThrowawayDirectories::live() {
    return std::make_shared<ThrowawayDirectories>([](const std::string& directory) {
        if (ThrowawayMarker::isMarked(directory)) return true;
        struct stat info{};
        return ::lstat((directory + "/Local State").c_str(), &info) == 0;
    });
}

}  // namespace morrowlake
