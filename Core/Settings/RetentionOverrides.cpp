#include "Core/Settings/RetentionOverrides.hpp"

#include "Core/Settings/JSONFields.hpp"

namespace morrowlake {

nlohmann::json RetentionOverrides::json() const {
    nlohmann::json object = nlohmann::json::object();
    if (rawRetentionDays) object["rawRetentionDays"] = *rawRetentionDays;
    if (maxRetentionDaysWithoutDigest) object["maxRetentionDaysWithoutDigest"] = *maxRetentionDaysWithoutDigest;
    if (budgetMegabytes) object["budgetMegabytes"] = *budgetMegabytes;
    return object;
}

RetentionOverrides RetentionOverrides::fromJSON(const nlohmann::json& value, const std::string& path) {
    const nlohmann::json& object = JSONFields::object(value, path);
    RetentionOverrides overrides;
    overrides.rawRetentionDays = JSONFields::optionalInteger(object, "rawRetentionDays", path);
    overrides.maxRetentionDaysWithoutDigest = JSONFields::optionalInteger(object, "maxRetentionDaysWithoutDigest", path);
    overrides.budgetMegabytes = JSONFields::optionalInteger(object, "budgetMegabytes", path);
    return overrides;
}

}  // namespace morrowlake
