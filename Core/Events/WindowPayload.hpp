#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/CaptureRules/HiddenReason.hpp"

namespace morrowlake {

// Payload of a window row. The cutting constructor is what writers use; a
// decoded payload keeps the stored texts as they are.
struct WindowPayload {
    std::string app;
    std::string title;
    std::optional<std::string> document;
    std::optional<std::string> url;
    std::optional<HiddenReason> hidden;

    WindowPayload() = default;
    // Cuts title, document and url to 200 characters each; app and hidden unchanged.
    WindowPayload(std::string app, std::string_view title, const std::optional<std::string>& document,
                  const std::optional<std::string>& url, std::optional<HiddenReason> hidden);

    friend bool operator==(const WindowPayload&, const WindowPayload&) = default;
};

void to_json(nlohmann::json& json, const WindowPayload& payload);
// Fails on a missing app or title, a wrong type or an unknown hidden reason.
void from_json(const nlohmann::json& json, WindowPayload& payload);

}  // namespace morrowlake
