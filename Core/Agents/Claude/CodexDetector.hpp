#pragma once

#include <filesystem>

namespace morrowlake {

// Whether Codex has ever run for this user: its sessions folder exists.
struct CodexDetector {
    std::filesystem::path home;

    std::filesystem::path sessionsDirectory() const { return home / ".codex" / "sessions"; }
    bool isInstalled() const;
};

}  // namespace morrowlake
