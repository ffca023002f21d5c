#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace morrowlake {

// Strict reading and the one writing of the stored day records (statistics, fingerprints,
// digests, threads). Every failure throws DayRecordError naming the value by its path.
struct DayJSON {
    // The whole text; anything but one JSON value fails.
    static nlohmann::json parse(std::string_view text);
    // Compact, keys sorted, "/" unescaped, invalid UTF-8 replaced.
    static std::string dump(const nlohmann::json& value);

    static const nlohmann::json& object(const nlohmann::json& value, const std::string& path);
    // The value under the key, or nullptr when the key is missing or null.
    static const nlohmann::json* optional(const nlohmann::json& object, const char* key);
    // The value under the key; a missing key or null fails.
    static const nlohmann::json& required(const nlohmann::json& object, const char* key, const std::string& path);

    // A whole number within 64 bits: 60 and 60.0 read as 60; 60.5, 2^63 or "60" fail.
    static int64_t integer(const nlohmann::json& value, const std::string& path);
    static std::string text(const nlohmann::json& value, const std::string& path);
    static std::vector<std::string> texts(const nlohmann::json& value, const std::string& path);

    // path + "." + key, for messages.
    static std::string member(const std::string& path, const char* key);
    static std::string element(const std::string& path, size_t index);
};

}  // namespace morrowlake
