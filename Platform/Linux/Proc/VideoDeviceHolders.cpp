#include "Platform/Linux/Proc/VideoDeviceHolders.hpp"

#include <algorithm>
#include <optional>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

namespace morrowlake::platform::proc {
namespace {

std::optional<int32_t> processID(const std::filesystem::path& entry) {
    std::string name = entry.filename().string();
    int32_t pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

// "/dev/video0", "/dev/video12"; not "/dev/video" nor "/dev/videoX".
bool isVideoDevice(std::string_view target) {
    constexpr std::string_view prefix = "/dev/video";
    if (!target.starts_with(prefix) || target.size() == prefix.size()) return false;
    return std::all_of(target.begin() + prefix.size(), target.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool holdsVideoDevice(const std::filesystem::path& process) {
    std::error_code error;
    std::filesystem::directory_iterator it(process / "fd", error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        std::filesystem::path target = std::filesystem::read_symlink(it->path(), linkError);
        if (!linkError && isVideoDevice(target.native())) return true;
    }
    return false;
}

template <typename Visit>
void eachHolder(const std::filesystem::path& root, Visit visit) {
    std::error_code error;
    std::filesystem::directory_iterator it(root, error), end;
    for (; !error && it != end; it.increment(error)) {
        auto pid = processID(it->path());
        if (pid && holdsVideoDevice(it->path()) && visit(*pid)) return;
    }
}

}  // namespace

std::vector<int32_t> videoDeviceHolders(const std::filesystem::path& root) {
    std::vector<int32_t> holders;
    eachHolder(root, [&](int32_t pid) {
        holders.push_back(pid);
        return false;
    });
    std::sort(holders.begin(), holders.end());
    return holders;
}

bool anyVideoDeviceHeld(const std::filesystem::path& root) {
    bool held = false;
    eachHolder(root, [&](int32_t) { return held = true; });
    return held;
}

bool anyVideoDevice(const std::filesystem::path& dev) {
    std::error_code error;
    std::filesystem::directory_iterator it(dev, error), end;
    for (; !error && it != end; it.increment(error)) {
        if (isVideoDevice("/dev/" + it->path().filename().string())) return true;
    }
    return false;
}

}  // namespace morrowlake::platform::proc
