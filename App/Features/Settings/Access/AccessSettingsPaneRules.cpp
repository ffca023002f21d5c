#include "App/Features/Settings/Access/AccessSettingsPaneRules.hpp"

#include <algorithm>

#include "Access/AccessLogStore.hpp"
#include "Core/Foundation/IntegerText.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"

namespace morrowlake {

std::string AccessSettingsPaneRules::httpStatus(bool httpEnabled, std::optional<int> boundPort, bool isHTTPRunning,
                                               bool isStarting) {
    if (!httpEnabled) return "off";
    if (boundPort && isHTTPRunning) return "listening on 127.0.0.1:" + std::to_string(*boundPort);
    if (isStarting) return "starting…";
    return "could not start";
}

int AccessSettingsPaneRules::clampedPort(int64_t port) {
    return static_cast<int>(std::clamp<int64_t>(port, minimumPort, maximumPort));
}

std::optional<int> AccessSettingsPaneRules::committedPort(std::string_view text) {
    const std::optional<int64_t> value = IntegerText::decimal64(UnicodeTrim::trimmingWhitespaceAndNewlines(text));
    if (!value) return std::nullopt;
    return clampedPort(*value);
}

std::string AccessSettingsPaneRules::curlExample(int port) {
    return "# Copy the token above, then: export MORROWLAKE_TOKEN='<paste>'\n"
           "curl -s -H \"Authorization: Bearer $MORROWLAKE_TOKEN\" \\\n"
           "  http://127.0.0.1:" +
           std::to_string(port) + "/v1/stats";
}

std::string AccessSettingsPaneRules::tokenText(const std::optional<std::string>& maskedToken) {
    return maskedToken ? *maskedToken : "none yet";
}

std::string AccessSettingsPaneRules::keptReadsFootnote() {
    return "The newest " + std::to_string(AccessLogStore::maxRows) +
           " reads are kept, and go with “Erase everything”.";
}

}  // namespace morrowlake
