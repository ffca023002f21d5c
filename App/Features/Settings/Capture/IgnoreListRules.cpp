#include "App/Features/Settings/Capture/IgnoreListRules.hpp"

#include <algorithm>
#include <system_error>

#include "Core/Foundation/UnicodeTrim.hpp"

namespace morrowlake {

bool IgnoreListRules::contains(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

std::string IgnoreListRules::countText(int count) { return count == 0 ? "none" : std::to_string(count); }

std::string IgnoreListRules::removeLabel(const std::string& shown) { return "Stop ignoring " + shown; }

std::optional<std::string> IgnoreListRules::acceptedDraft(const std::string& draft, const std::vector<std::string>& values) {
    std::string trimmed = UnicodeTrim::trimmingHorizontalWhitespace(draft);
    if (trimmed.empty() || contains(values, trimmed)) return std::nullopt;
    return trimmed;
}

bool IgnoreListRules::canAdd(const std::string& draft) { return !UnicodeTrim::trimmingHorizontalWhitespace(draft).empty(); }

std::vector<std::string> IgnoreListRules::added(const std::vector<std::string>& values,
                                                const std::vector<std::string>& defaults) {
    std::vector<std::string> result;
    for (const std::string& value : values)
        if (!contains(defaults, value)) result.push_back(value);
    return result;
}

std::vector<std::string> IgnoreListRules::builtIns(const std::vector<std::string>& values,
                                                   const std::vector<std::string>& defaults) {
    std::vector<std::string> result;
    for (const std::string& value : values)
        if (contains(defaults, value)) result.push_back(value);
    return result;
}

std::string IgnoreListRules::builtInsLabel(std::size_t count) { return std::to_string(count) + " built-in"; }

std::string IgnoreListRules::builtInsAccessibilityLabel(std::size_t count) {
    return "The " + std::to_string(count) + " paths Morrowlake ships with";
}

std::string IgnoreListRules::storedFolder(const std::filesystem::path& chosen) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(chosen, error);
    return error ? chosen.string() : real.string();
}

}  // namespace morrowlake
