#pragma once

#include <string>
#include <string_view>

// Bytes from the system made into valid UTF-8. Plain C++, nothing of ours.
namespace morrowlake::platform::text {

// Each invalid sequence (a maximal ill-formed subpart) becomes U+FFFD; valid text is unchanged.
std::string validUTF8(std::string_view bytes);
// ISO 8859-1 bytes as UTF-8.
std::string latin1ToUTF8(std::string_view bytes);
// X11 compound text (ISO 2022 as the X Consortium profiles it) as UTF-8: the ASCII and Latin-1
// sets and the UTF-8 segments (ESC % G ... ESC % @, and extended segments named "utf-8" or
// "iso8859-1") are decoded; each character of another set becomes U+FFFD; escape and direction
// sequences and controls other than tab and newline are dropped.
std::string compoundTextToUTF8(std::string_view bytes);

}  // namespace morrowlake::platform::text
