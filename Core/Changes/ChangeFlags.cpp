#include "Core/Changes/ChangeFlags.hpp"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace morrowlake {

std::vector<std::string> ChangeFlags::wireNames() const {
    std::vector<std::string> names;
    if (contains(bulkCopy)) names.emplace_back("bulk_copy");
    if (contains(coalesced)) names.emplace_back("coalesced");
    if (contains(collapsed)) names.emplace_back("collapsed");
    if (contains(flood)) names.emplace_back("flood");
    return names;
}

std::vector<std::string> ChangeFlags::displayWords() const {
    std::vector<std::string> words;
    if (contains(bulkCopy)) {
        words.emplace_back("copied in bulk");
    } else if (contains(flood)) {
        words.emplace_back("in a burst");
    }
    if (contains(coalesced)) words.emplace_back("events were dropped");
    return words;
}

void to_json(nlohmann::json& json, const ChangeFlags& flags) { json = flags.rawValue; }

void from_json(const nlohmann::json& json, ChangeFlags& flags) {
    flags = ChangeFlags();
    if (json.is_number_unsigned()) {
        uint64_t value = json.get<uint64_t>();
        if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) flags.rawValue = static_cast<int64_t>(value);
    } else if (json.is_number_integer()) {
        flags.rawValue = json.get<int64_t>();
    } else if (json.is_number_float()) {
        // 6.0 is the integer 6; 6.5 is not an integer.
        double value = json.get<double>();
        if (std::isfinite(value) && std::trunc(value) == value && value >= -9.2e18 && value <= 9.2e18) {
            flags.rawValue = static_cast<int64_t>(value);
        }
    }
}

}  // namespace morrowlake
