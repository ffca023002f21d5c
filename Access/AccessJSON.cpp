#include "Access/AccessJSON.hpp"

#include "Core/Foundation/JSONWriter.hpp"

#include <cmath>
#include <cstdint>

namespace morrowlake {

namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

std::string AccessJSON::snakeCase(std::string_view name) {
    std::string key;
    key.reserve(name.size() + 4);
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (isUpper(c) && i > 0) {
            const bool afterNonUpper = !isUpper(name[i - 1]);
            const bool endsRunBeforeLower = i + 1 < name.size() && isLower(name[i + 1]);
            if (afterNonUpper || endsRunBeforeLower) key += '_';
        }
        key += isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

void AccessJSON::Fields::set(const char* key, double value) {
    // The library would write `null` for these; no access record ever holds one.
    if (!std::isfinite(value)) throw EncodingError(std::string(key) + " is not a finite number");
    object_[key] = value;
}

AccessJSON::Reader::Reader(const nlohmann::json& value) : object_(value) {
    if (!value.is_object()) throw DecodingError("the record is not an object");
}

const nlohmann::json* AccessJSON::Reader::optional(const char* key) const {
    auto found = object_.find(key);
    if (found == object_.end() || found->is_null()) return nullptr;
    return &*found;
}

const nlohmann::json& AccessJSON::Reader::required(const char* key) const {
    const nlohmann::json* value = optional(key);
    if (!value) throw DecodingError(std::string(key) + " is missing");
    return *value;
}

namespace {

int64_t integerValue(const nlohmann::json& value, const char* key) {
    if (value.is_number_integer() && !(value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX)) {
        return value.get<int64_t>();
    }
    throw AccessJSON::DecodingError(std::string(key) + " is not a whole number");
}

bool booleanValue(const nlohmann::json& value, const char* key) {
    if (!value.is_boolean()) throw AccessJSON::DecodingError(std::string(key) + " is not true or false");
    return value.get<bool>();
}

std::string textValue(const nlohmann::json& value, const char* key) {
    if (!value.is_string()) throw AccessJSON::DecodingError(std::string(key) + " is not a text");
    return value.get<std::string>();
}

}  // namespace

int64_t AccessJSON::Reader::integer(const char* key) const { return integerValue(required(key), key); }
bool AccessJSON::Reader::boolean(const char* key) const { return booleanValue(required(key), key); }
std::string AccessJSON::Reader::text(const char* key) const { return textValue(required(key), key); }

std::vector<std::string> AccessJSON::Reader::texts(const char* key) const {
    const nlohmann::json& list = required(key);
    if (!list.is_array()) throw DecodingError(std::string(key) + " is not an array");
    std::vector<std::string> result;
    result.reserve(list.size());
    for (const nlohmann::json& element : list) result.push_back(textValue(element, key));
    return result;
}

std::optional<int64_t> AccessJSON::Reader::optionalInteger(const char* key) const {
    const nlohmann::json* value = optional(key);
    return value ? std::optional<int64_t>(integerValue(*value, key)) : std::nullopt;
}

std::optional<bool> AccessJSON::Reader::optionalBoolean(const char* key) const {
    const nlohmann::json* value = optional(key);
    return value ? std::optional<bool>(booleanValue(*value, key)) : std::nullopt;
}

std::optional<std::string> AccessJSON::Reader::optionalText(const char* key) const {
    const nlohmann::json* value = optional(key);
    return value ? std::optional<std::string>(textValue(*value, key)) : std::nullopt;
}

double AccessJSON::Reader::number(const char* key) const {
    const nlohmann::json& value = required(key);
    if (!value.is_number()) throw DecodingError(std::string(key) + " is not a number");
    return value.get<double>();
}

std::optional<double> AccessJSON::Reader::optionalNumber(const char* key) const {
    if (!optional(key)) return std::nullopt;
    return number(key);
}

std::optional<std::vector<std::string>> AccessJSON::Reader::optionalTexts(const char* key) const {
    if (!optional(key)) return std::nullopt;
    return texts(key);
}

std::string AccessJSON::dump(const nlohmann::json& value, bool pretty) {
    try {
        return JSONWriter::write(value, JSONWriter::Options{pretty, JSONWriter::InvalidUTF8::replace});
    } catch (const JSONWriteError& error) {
        throw EncodingError(error.what());
    }
}

nlohmann::json AccessJSON::parse(std::string_view text) {
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) throw DecodingError("the text is not JSON");
    return value;
}

}  // namespace morrowlake
