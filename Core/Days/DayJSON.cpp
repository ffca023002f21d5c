#include "Core/Days/DayJSON.hpp"

#include <cmath>
#include <limits>

#include "Core/Days/DayRecordError.hpp"
#include "Core/Events/Trim.hpp"

namespace morrowlake {

nlohmann::json DayJSON::parse(std::string_view text) {
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) throw DayRecordError::undecodable("the text is not JSON");
    return value;
}

std::string DayJSON::dump(const nlohmann::json& value) { return Trim::compactJSON(value); }

const nlohmann::json& DayJSON::object(const nlohmann::json& value, const std::string& path) {
    if (!value.is_object()) throw DayRecordError::undecodable((path.empty() ? "the record" : path) + " is not an object");
    return value;
}

const nlohmann::json* DayJSON::optional(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

const nlohmann::json& DayJSON::required(const nlohmann::json& object, const char* key, const std::string& path) {
    const nlohmann::json* value = optional(object, key);
    if (!value) throw DayRecordError::undecodable(member(path, key) + " is missing");
    return *value;
}

int64_t DayJSON::integer(const nlohmann::json& value, const std::string& path) {
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            throw DayRecordError::undecodable(path + " is out of range");
        }
        return static_cast<int64_t>(value.get<uint64_t>());
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        // -2^63 is exact in a double; 2^63 is the first value past the range.
        constexpr double limit = 9223372036854775808.0;
        const double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && number >= -limit && number < limit) {
            return static_cast<int64_t>(number);
        }
        throw DayRecordError::undecodable(path + " is not a whole number");
    }
    throw DayRecordError::undecodable(path + " is not a number");
}

std::string DayJSON::text(const nlohmann::json& value, const std::string& path) {
    if (!value.is_string()) throw DayRecordError::undecodable(path + " is not a text");
    return value.get<std::string>();
}

std::vector<std::string> DayJSON::texts(const nlohmann::json& value, const std::string& path) {
    if (!value.is_array()) throw DayRecordError::undecodable(path + " is not a list");
    std::vector<std::string> result;
    result.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) result.push_back(text(value[i], element(path, i)));
    return result;
}

std::string DayJSON::member(const std::string& path, const char* key) {
    std::string text = path;
    if (!text.empty()) text += '.';
    text += '"';
    text += key;
    text += '"';
    return text;
}

std::string DayJSON::element(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

}  // namespace morrowlake
