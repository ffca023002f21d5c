#include "Core/Events/WindowPayload.hpp"

#include <stdexcept>

#include "Core/Events/PayloadCoding.hpp"
#include "Core/Events/Trim.hpp"

namespace morrowlake {

namespace {

std::optional<std::string> cut(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return Trim::title(*text);
}

}  // namespace

WindowPayload::WindowPayload(std::string app, std::string_view title, const std::optional<std::string>& document,
                             const std::optional<std::string>& url, std::optional<HiddenReason> hidden)
    : app(std::move(app)), title(Trim::title(title)), document(cut(document)), url(cut(url)), hidden(hidden) {}

void to_json(nlohmann::json& json, const WindowPayload& payload) {
    json = nlohmann::json::object();
    json["app"] = payload.app;
    json["title"] = payload.title;
    PayloadCoding::setIfPresent(json, "document", payload.document);
    PayloadCoding::setIfPresent(json, "url", payload.url);
    if (payload.hidden) json["hidden"] = std::string(rawValue(*payload.hidden));
}

void from_json(const nlohmann::json& json, WindowPayload& payload) {
    PayloadCoding::requireObject(json);
    payload.app = PayloadCoding::requiredString(json, "app");
    payload.title = PayloadCoding::requiredString(json, "title");
    payload.document = PayloadCoding::optionalString(json, "document");
    payload.url = PayloadCoding::optionalString(json, "url");
    payload.hidden.reset();
    if (auto raw = PayloadCoding::optionalString(json, "hidden")) {
        payload.hidden = hiddenReasonFromRawValue(*raw);
        if (!payload.hidden) throw std::invalid_argument("unknown hidden reason");
    }
}

}  // namespace morrowlake
