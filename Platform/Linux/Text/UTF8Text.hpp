#pragma once

#include <string>
#include <string_view>

// Bytes from the system made into valid UTF-8. Plain C++, nothing of ours.
namespace morrowlake::platform::text {

// Each invalid sequence (a maximal ill-formed subpart) becomes U+FFFD; valid text is unchanged.
std::string validUTF8(std::string_view bytes);
// ISO 8859-1 bytes as UTF-8.
std::string latin1ToUTF8(std::string_view bytes);

}  // namespace morrowlake::platform::text
