#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace morrowlake {

// Strict reading of stored payload objects: a missing required key, a wrong
// JSON type or a non-object throws, so `Event::decodePayload` gives none.
struct PayloadCoding {
    static void requireObject(const nlohmann::json& json) {
        if (!json.is_object()) throw std::invalid_argument("payload is not an object");
    }
    static std::string requiredString(const nlohmann::json& json, const char* key) {
        return json.at(key).get<std::string>();
    }
    static bool requiredBool(const nlohmann::json& json, const char* key) {
        return json.at(key).get<bool>();
    }
    // Absent or null gives none; any other non-text throws.
    static std::optional<std::string> optionalString(const nlohmann::json& json, const char* key) {
        auto found = json.find(key);
        if (found == json.end() || found->is_null()) return std::nullopt;
        return found->get<std::string>();
    }
    static void setIfPresent(nlohmann::json& json, const char* key, const std::optional<std::string>& value) {
        if (value) json[key] = *value;
    }
};

}  // namespace morrowlake
