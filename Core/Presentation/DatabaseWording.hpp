#pragma once

#include <string>
#include <string_view>

namespace morrowlake {

// The fixed texts about where and how the history is stored.
struct DatabaseWording {
    static const std::string storage;
    static const std::string accessDoor;
    static const std::string consentNotSaved;
    // The file name goes in unchanged, unquoted.
    static std::string setAsideNotice(std::string_view fileName);
};

}  // namespace morrowlake
