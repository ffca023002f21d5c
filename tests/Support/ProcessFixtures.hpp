#pragma once

// Fixture trees in the layout of /proc and of the XDG data folders.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace morrowlake::testing {

struct FixtureProcess {
    std::optional<std::string> exe;  // the target of the "exe" link
    std::string command = "app";     // the (comm) field of stat
    int32_t parent = 1;
    std::map<std::string, std::string> environment;
    std::string cgroup = "0::/user.slice/user-1000.slice/session-2.scope\n";
};

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void writeProcess(const std::filesystem::path& root, int32_t pid, const FixtureProcess& process) {
    auto folder = root / std::to_string(pid);
    std::filesystem::create_directories(folder);
    if (process.exe) std::filesystem::create_symlink(*process.exe, folder / "exe");
    writeBytes(folder / "stat", std::to_string(pid) + " (" + process.command + ") S " +
                                    std::to_string(process.parent) + " 100 100 0 -1 4194560\n");
    std::string environ;
    for (const auto& [name, value] : process.environment) environ += name + "=" + value + std::string(1, '\0');
    writeBytes(folder / "environ", environ);
    writeBytes(folder / "cgroup", process.cgroup);
}

// <data>/applications/<relative>.desktop with a [Desktop Entry] group of `lines`.
inline void writeDesktopFile(const std::filesystem::path& data, const std::string& relative, const std::string& lines) {
    writeBytes(data / "applications" / (relative + ".desktop"), "[Desktop Entry]\nType=Application\n" + lines);
}

}  // namespace morrowlake::testing
