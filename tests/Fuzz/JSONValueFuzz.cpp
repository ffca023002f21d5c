// libFuzzer target: whatever parses must encode, parse back to an equal value and encode to
// the same bytes again, compact and pretty; nothing may crash or leak on the way.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Access/JSONValue.hpp"

using morrowlake::JSONParseError;
using morrowlake::JSONValue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JSONValue first;
    try {
        first = JSONValue::parse(text);
    } catch (const JSONParseError&) {
        return 0;
    }
    for (bool pretty : {false, true}) {
        const std::string encoded = first.encoded(pretty);
        JSONValue second;
        try {
            second = JSONValue::parse(encoded);
        } catch (const JSONParseError&) {
            std::abort();  // the writer wrote something the reader refuses
        }
        if (!(second == first)) std::abort();
        if (second.encoded(pretty) != encoded) std::abort();
        (void)first.intValue();
    }
    return 0;
}
