#pragma once

#include <string>
#include <string_view>

namespace morrowlake {

// The fixed texts about where and how the history is stored.
struct DatabaseWording {
    static const std::string storage;
    static const std::string accessDoor;
    static const std::string consentNotSaved;
    // The file name goes in unchanged, unquoted. `damaged`: the key is there and the file is
    // damaged; else the key that encrypted it is gone.
    static std::string setAsideNotice(std::string_view fileName, bool damaged = false);
};

}  // namespace morrowlake
