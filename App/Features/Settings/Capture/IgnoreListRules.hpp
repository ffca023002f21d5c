#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

// The rules of the three exclusion-list editors, apart from their widgets.
struct IgnoreListRules {
    IgnoreListRules() = delete;

    // What a disclosure shows beside its title: "none", else the number.
    static std::string countText(int count);
    // Whether `list` holds `entry` exactly.
    static bool contains(const std::vector<std::string>& list, const std::string& entry);
    // The accessibility label of a row's Remove button.
    static std::string removeLabel(const std::string& shown);
    // A typed entry to add: the draft trimmed of spaces and tabs at both ends (line breaks
    // stay); none when that is empty or `values` already holds exactly that text.
    static std::optional<std::string> acceptedDraft(const std::string& draft, const std::vector<std::string>& values);
    static bool canAdd(const std::string& draft);
    // The entries of `values` that are not in `defaults`, and those that are; stored order.
    static std::vector<std::string> added(const std::vector<std::string>& values, const std::vector<std::string>& defaults);
    static std::vector<std::string> builtIns(const std::vector<std::string>& values,
                                             const std::vector<std::string>& defaults);
    // The nested group's texts: "3 built-in" and "The 3 paths Morrowlake ships with".
    static std::string builtInsLabel(std::size_t count);
    static std::string builtInsAccessibilityLabel(std::size_t count);
    // How a chosen folder is stored: its real path (links resolved), since the rules match a
    // prefix of the real path; the chosen path when it cannot be resolved.
    static std::string storedFolder(const std::filesystem::path& chosen);
};

}  // namespace morrowlake
