#include "Platform/Linux/RFKill/RFKill.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace morrowlake::platform::rfkill {
namespace {

std::optional<std::string> line(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string text;
    if (!std::getline(file, text)) return std::nullopt;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

std::vector<Switch> switches(const std::filesystem::path& root) {
    std::vector<Switch> result;
    std::error_code error;
    std::filesystem::directory_iterator it(root, error), end;
    for (; !error && it != end; it.increment(error)) {
        auto type = line(it->path() / "type");
        if (!type) continue;
        Switch item;
        item.name = it->path().filename().string();
        item.type = *type;
        item.soft = line(it->path() / "soft") == "1";
        item.hard = line(it->path() / "hard") == "1";
        result.push_back(std::move(item));
    }
    std::sort(result.begin(), result.end(), [](const Switch& a, const Switch& b) { return a.name < b.name; });
    return result;
}

std::optional<bool> wlanBlocked(const std::filesystem::path& root) {
    std::optional<bool> blocked;
    for (const Switch& item : switches(root)) {
        if (item.type != "wlan") continue;
        blocked = blocked.value_or(false) || item.blocked();
    }
    return blocked;
}

}  // namespace morrowlake::platform::rfkill
