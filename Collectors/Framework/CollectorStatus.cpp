#include "Collectors/Framework/CollectorStatus.hpp"

#include <nlohmann/json.hpp>

#include <array>

namespace morrowlake {
namespace {

constexpr std::array<std::string_view, 6> caseNames{"running",  "stopped", "missingPermission",
                                                    "error",    "disabled", "notice"};

// A saved status keeps the permission's name as the window collector first wrote it; this
// desktop has no such permission, only X11 access to the active window.
std::string shownPermission(const std::string& text) {
    return text == CollectorStatus::windowPermission ? std::string("X11 window access") : text;
}

}  // namespace

std::string_view CollectorStatus::caseName() const { return caseNames[value]; }

std::string CollectorStatus::shortDescription() const {
    switch (value) {
        case running: return text.empty() ? "running" : text;
        case stopped: return "stopped";
        case missingPermission: return "needs " + shownPermission(text);
        case error: return "error: " + text;
        case disabled: return "disabled";
        case notice: return text;
    }
    return {};
}

std::string CollectorStatus::diagnosticText() const {
    switch (value) {
        case running: return text.empty() ? "running" : "running \u00B7 " + text;
        case stopped: return "stopped";
        case disabled: return "off";
        case missingPermission: return "needs " + shownPermission(text);
        case error: return "error \u00B7 " + text;
        case notice: return "running \u00B7 " + text;
    }
    return {};
}

std::string CollectorStatus::jsonText() const {
    nlohmann::json payload = nlohmann::json::object();
    if (hasText()) payload["_0"] = text;
    nlohmann::json object = nlohmann::json::object();
    object[std::string(caseName())] = std::move(payload);
    // nlohmann sorts keys and never escapes "/".
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<CollectorStatus> CollectorStatus::fromJSON(std::string_view json) {
    nlohmann::json object = nlohmann::json::parse(json, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    std::optional<CollectorStatus> found;
    for (std::size_t index = 0; index < caseNames.size(); ++index) {
        auto member = object.find(std::string(caseNames[index]));
        if (member == object.end()) continue;
        if (found) return std::nullopt;  // two case members
        if (!member->is_object()) return std::nullopt;
        CollectorStatus status{static_cast<Case>(index), {}};
        if (status.hasText()) {
            auto text = member->find("_0");
            if (text == member->end() || !text->is_string()) return std::nullopt;
            status.text = text->get<std::string>();
        }
        found = std::move(status);
    }
    return found;
}

}  // namespace morrowlake
