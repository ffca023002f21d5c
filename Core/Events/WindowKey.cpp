#include "Core/Events/WindowKey.hpp"

#include "Core/Events/Trim.hpp"

namespace morrowlake {

std::string WindowKey::make(std::string_view bundleID, std::string_view title) {
    std::string key(bundleID);
    key += separator;
    key += Trim::title(title);
    return key;
}

std::optional<WindowKey::Parts> WindowKey::split(std::string_view key) {
    auto at = key.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    return Parts{std::string(key.substr(0, at)), std::string(key.substr(at + 1))};
}

}  // namespace morrowlake
