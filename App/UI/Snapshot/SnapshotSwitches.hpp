#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

// The developer snapshot mode's command line. A switch is present when one argument equals it
// exactly; position does not matter. The companions do nothing without "--snapshot" and a folder.
struct SnapshotSwitches {
    static constexpr const char* snapshot = "--snapshot";
    static constexpr const char* compactSwitch = "--snapshot-compact";
    static constexpr const char* menuOnlySwitch = "--snapshot-menu-only";
    static constexpr const char* onboardingSwitch = "--snapshot-onboarding";
    static constexpr const char* settingsSwitch = "--snapshot-settings";
    static constexpr const char* diagnosticsSwitch = "--snapshot-diagnostics";
    static constexpr const char* exportSwitch = "--snapshot-export";

    std::optional<std::filesystem::path> folder;
    bool compact = false;
    bool menuOnly = false;
    bool onboarding = false;
    bool settings = false;
    bool diagnostics = false;
    bool exportStage = false;

    // `arguments` as the process has them, its program path first; a relative folder resolves
    // against `currentFolder`.
    static SnapshotSwitches read(const std::vector<std::string>& arguments, const std::filesystem::path& currentFolder);

    // The argument after the first "--snapshot", whatever it holds (even another switch): a
    // leading "~" or "~user" expanded, made absolute lexically. None without one.
    static std::optional<std::filesystem::path> directory(const std::vector<std::string>& arguments,
                                                          const std::filesystem::path& currentFolder);

    static bool contains(const std::vector<std::string>& arguments, const std::string& argument);

    bool operator==(const SnapshotSwitches&) const = default;
};

}  // namespace morrowlake
