#include "Core/Agents/Claude/CodexDetector.hpp"

#include <system_error>

namespace morrowlake {

bool CodexDetector::isInstalled() const {
    std::error_code error;
    return std::filesystem::is_directory(sessionsDirectory(), error);
}

}  // namespace morrowlake
