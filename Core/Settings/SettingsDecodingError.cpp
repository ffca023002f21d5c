#include "Core/Settings/SettingsDecodingError.hpp"

namespace morrowlake {

namespace {
std::string sentence(const std::string& key, const std::string& problem) {
    if (key.empty()) return "The settings could not be read: " + problem + ".";
    return "The settings could not be read: \"" + key + "\" " + problem + ".";
}
}  // namespace

SettingsDecodingError::SettingsDecodingError(std::string key, const std::string& problem)
    : MorrowlakeError(sentence(key, problem)), key_(std::move(key)) {}

}  // namespace morrowlake
