#include "Core/Days/DayRecordError.hpp"

#include "Core/Events/Trim.hpp"
#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake {

DayRecordError DayRecordError::undecodable(const std::string& detail) {
    return DayRecordError(Kind::undecodable, "The stored day record could not be read: " + detail + ".");
}

DayRecordError DayRecordError::invalidDayKey(std::string_view dayKey) {
    // The key may come from anywhere: keep the sentence short and valid text.
    const std::string shown = Trim::clamp(platform::text::validUTF8(dayKey), 32);
    return DayRecordError(Kind::invalidDayKey, "\"" + shown + "\" is not a calendar day.");
}

}  // namespace morrowlake
