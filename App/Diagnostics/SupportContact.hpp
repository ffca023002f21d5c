#pragma once

#include <string>

namespace morrowlake {

// Where support is reached. This system has no bundle information to override it, so the
// address is the build's (MORROWLAKE_SUPPORT_EMAIL).
struct SupportContact {
    SupportContact() = delete;

    static std::string email();
};

}  // namespace morrowlake
