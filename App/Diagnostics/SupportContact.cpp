#include "App/Diagnostics/SupportContact.hpp"

#ifndef MORROWLAKE_SUPPORT_EMAIL
#define MORROWLAKE_SUPPORT_EMAIL "support@morrowlake.app"
#endif

namespace morrowlake {

std::string SupportContact::email() { return MORROWLAKE_SUPPORT_EMAIL; }

}  // namespace morrowlake
