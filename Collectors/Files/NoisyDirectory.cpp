#include "Collectors/Files/NoisyDirectory.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace morrowlake {
namespace {

int64_t integerField(const nlohmann::json& json, const char* key) {
    const auto& value = json.at(key);
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e18)
            return static_cast<int64_t>(number);
    }
    throw std::invalid_argument(std::string("not an integer: ") + key);
}

}  // namespace

void to_json(nlohmann::json& json, const NoisyDirectory& marker) {
    json = nlohmann::json{
        {"root", marker.root}, {"dir", marker.dir}, {"until", marker.until}, {"bucketStart", marker.bucketStart}};
}

void from_json(const nlohmann::json& json, NoisyDirectory& marker) {
    if (!json.is_object()) throw std::invalid_argument("not an object");
    NoisyDirectory read;
    if (auto root = json.find("root"); root != json.end()) read.root = root->get<std::string>();
    read.dir = json.at("dir").get<std::string>();
    read.until = integerField(json, "until");
    read.bucketStart = integerField(json, "bucketStart");
    marker = std::move(read);
}

}  // namespace morrowlake
