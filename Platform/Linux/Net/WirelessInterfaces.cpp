#include "Platform/Linux/Net/WirelessInterfaces.hpp"

#include <algorithm>
#include <system_error>

namespace morrowlake::platform::net {

std::vector<std::string> wirelessInterfaces(const std::filesystem::path& root) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(root, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code probe;
        if (std::filesystem::exists(it->path() / "phy80211", probe) || std::filesystem::exists(it->path() / "wireless", probe))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace morrowlake::platform::net
