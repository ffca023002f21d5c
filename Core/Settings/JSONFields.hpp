#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace morrowlake {

// Typed reads of one key of a stored JSON object: an absent key (or null) gives the
// fallback, a value of another type throws SettingsDecodingError naming the key.
// `prefix` is the dotted path of the object itself, for the error ("" at the top).
struct JSONFields {
    static const nlohmann::json& object(const nlohmann::json& value, const std::string& path);

    static bool boolean(const nlohmann::json& object, const char* key, bool fallback, const std::string& prefix = "");
    static int64_t integer(const nlohmann::json& object, const char* key, int64_t fallback,
                           const std::string& prefix = "");
    static std::optional<int64_t> optionalInteger(const nlohmann::json& object, const char* key,
                                                  const std::string& prefix = "");
    static double number(const nlohmann::json& object, const char* key, double fallback,
                         const std::string& prefix = "");
    static std::string text(const nlohmann::json& object, const char* key, const std::string& fallback,
                            const std::string& prefix = "");
    static std::optional<std::string> optionalText(const nlohmann::json& object, const char* key,
                                                   const std::string& prefix = "");
    static std::vector<std::string> texts(const nlohmann::json& object, const char* key,
                                          const std::vector<std::string>& fallback, const std::string& prefix = "");

    // Absent, null or not a Boolean: the fallback. For the switches that must never block a start.
    static bool lenientBoolean(const nlohmann::json& object, const char* key, bool fallback);

    // Parses a whole stored text; throws SettingsDecodingError when it is not JSON.
    static nlohmann::json parse(const std::string& text);
    // Compact, keys sorted, "/" unescaped, invalid UTF-8 replaced.
    static std::string dump(const nlohmann::json& value);
};

}  // namespace morrowlake
