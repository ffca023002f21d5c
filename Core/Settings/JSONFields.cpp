#include "Core/Settings/JSONFields.hpp"

#include <cmath>
#include <limits>

#include "Core/Settings/SettingsDecodingError.hpp"

namespace morrowlake {

namespace {

std::string keyPath(const std::string& prefix, const char* key) {
    return prefix.empty() ? std::string(key) : prefix + "." + key;
}

const nlohmann::json* present(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

int64_t asInteger(const nlohmann::json& value, const std::string& path) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            throw SettingsDecodingError(path, "is out of range");
        }
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        // 60.0 reads as 60; 60.5 or 1e30 does not.
        double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9.2e18 && number <= 9.2e18) {
            return static_cast<int64_t>(number);
        }
        throw SettingsDecodingError(path, "is not a whole number");
    }
    throw SettingsDecodingError(path, "is not a number");
}

}  // namespace

const nlohmann::json& JSONFields::object(const nlohmann::json& value, const std::string& path) {
    if (!value.is_object()) {
        if (path.empty()) throw SettingsDecodingError("", "the top level is not an object");
        throw SettingsDecodingError(path, "is not an object");
    }
    return value;
}

bool JSONFields::boolean(const nlohmann::json& object, const char* key, bool fallback, const std::string& prefix) {
    const nlohmann::json* value = present(object, key);
    if (!value) return fallback;
    if (!value->is_boolean()) throw SettingsDecodingError(keyPath(prefix, key), "is not true or false");
    return value->get<bool>();
}

int64_t JSONFields::integer(const nlohmann::json& object, const char* key, int64_t fallback,
                            const std::string& prefix) {
    const nlohmann::json* value = present(object, key);
    if (!value) return fallback;
    return asInteger(*value, keyPath(prefix, key));
}

std::optional<int64_t> JSONFields::optionalInteger(const nlohmann::json& object, const char* key,
                                                   const std::string& prefix) {
    const nlohmann::json* value = present(object, key);
    if (!value) return std::nullopt;
    return asInteger(*value, keyPath(prefix, key));
}

double JSONFields::number(const nlohmann::json& object, const char* key, double fallback, const std::string& prefix) {
    const nlohmann::json* value = present(object, key);
    if (!value) return fallback;
    if (!value->is_number()) throw SettingsDecodingError(keyPath(prefix, key), "is not a number");
    return value->get<double>();
}

std::string JSONFields::text(const nlohmann::json& object, const char* key, const std::string& fallback,
                             const std::string& prefix) {
    std::optional<std::string> value = optionalText(object, key, prefix);
    return value ? *value : fallback;
}

std::optional<std::string> JSONFields::optionalText(const nlohmann::json& object, const char* key,
                                                    const std::string& prefix) {
    const nlohmann::json* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw SettingsDecodingError(keyPath(prefix, key), "is not a text");
    return value->get<std::string>();
}

std::vector<std::string> JSONFields::texts(const nlohmann::json& object, const char* key,
                                           const std::vector<std::string>& fallback, const std::string& prefix) {
    const nlohmann::json* value = present(object, key);
    if (!value) return fallback;
    if (!value->is_array()) throw SettingsDecodingError(keyPath(prefix, key), "is not a list");
    std::vector<std::string> result;
    result.reserve(value->size());
    for (const nlohmann::json& element : *value) {
        if (!element.is_string()) throw SettingsDecodingError(keyPath(prefix, key), "holds an entry that is not a text");
        result.push_back(element.get<std::string>());
    }
    return result;
}

bool JSONFields::lenientBoolean(const nlohmann::json& object, const char* key, bool fallback) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_boolean()) return fallback;
    return found->get<bool>();
}

nlohmann::json JSONFields::parse(const std::string& text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        throw SettingsDecodingError("", "it is not valid JSON");
    }
}

std::string JSONFields::dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace morrowlake
