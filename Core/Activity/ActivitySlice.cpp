#include "Core/Activity/ActivitySlice.hpp"

#include <array>
#include <functional>
#include <utility>

#include "Core/CaptureRules/TextFold.hpp"
#include "Core/Foundation/HashCombine.hpp"

namespace morrowlake {

namespace {

constexpr std::array<std::pair<ActivitySlice::Source, std::string_view>, 11> sourceNames{{
    {ActivitySlice::Source::focus, "focus"},
    {ActivitySlice::Source::agent, "agent"},
    {ActivitySlice::Source::changes, "changes"},
    {ActivitySlice::Source::wifi, "wifi"},
    {ActivitySlice::Source::presence, "presence"},
    {ActivitySlice::Source::microphone, "microphone"},
    {ActivitySlice::Source::camera, "camera"},
    {ActivitySlice::Source::passive, "passive"},
    {ActivitySlice::Source::power, "power"},
    {ActivitySlice::Source::awake, "awake"},
    {ActivitySlice::Source::vpn, "vpn"},
}};

const nlohmann::json& member(const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end()) throw ActivityArchiveError(std::string("The activity slice has no \"") + key + "\".");
    return *it;
}

int64_t integer(const nlohmann::json& json, const char* key) {
    const nlohmann::json& value = member(json, key);
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    if (value.is_number_unsigned() && value.get<uint64_t>() <= uint64_t(INT64_MAX)) return int64_t(value.get<uint64_t>());
    throw ActivityArchiveError(std::string("The activity slice's \"") + key + "\" is not a whole number.");
}

std::string text(const nlohmann::json& value, const char* key) {
    if (!value.is_string()) throw ActivityArchiveError(std::string("The activity slice's \"") + key + "\" is not text.");
    return TextFold::composed(value.get_ref<const std::string&>());
}

std::string requiredText(const nlohmann::json& json, const char* key) { return text(member(json, key), key); }

std::optional<std::string> optionalText(const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end()) return std::nullopt;
    return text(*it, key);
}

// In place, and only for text that is not ASCII: slicing composes every text of every slice.
void compose(std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            text = TextFold::composed(text);
            return;
        }
    }
}


}  // namespace

std::string ActivitySlice::label() const {
    if (!project.empty()) return project;
    if (!website.empty()) return website;
    if (!app.empty()) return app;
    return folderActivityLabel;
}

ActivitySlice ActivitySlice::context() const {
    ActivitySlice copy = *this;
    copy.start = 0;
    copy.end = 0;
    copy.changes = 0;
    return copy;
}

void ActivitySlice::normalizeTexts() {
    for (std::string* field : {&app, &bundleID, &website, &path, &project}) compose(*field);
    if (unit) compose(*unit);
    if (detail) compose(*detail);
}

std::string_view rawValue(ActivitySlice::Source source) {
    for (const auto& [value, name] : sourceNames) {
        if (value == source) return name;
    }
    return "focus";
}

std::optional<ActivitySlice::Source> activitySourceFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : sourceNames) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, const ActivitySlice& slice) {
    json = nlohmann::json::object();
    json["source"] = std::string(rawValue(slice.source));
    json["start"] = slice.start;
    json["end"] = slice.end;
    json["app"] = slice.app;
    json["bundleID"] = slice.bundleID;
    json["website"] = slice.website;
    json["path"] = slice.path;
    json["project"] = slice.project;
    if (slice.unit) json["unit"] = *slice.unit;
    json["changes"] = slice.changes;
    if (slice.detail) json["detail"] = *slice.detail;
}

void from_json(const nlohmann::json& json, ActivitySlice& slice) {
    if (!json.is_object()) throw ActivityArchiveError("The activity slice is not an object.");
    const nlohmann::json& source = member(json, "source");
    if (!source.is_string()) throw ActivityArchiveError("The activity slice's \"source\" is not text.");
    std::optional<ActivitySlice::Source> parsed = activitySourceFromRawValue(source.get_ref<const std::string&>());
    if (!parsed) throw ActivityArchiveError("The activity slice's \"source\" is not a known source.");
    ActivitySlice made;
    made.source = *parsed;
    made.start = integer(json, "start");
    made.end = integer(json, "end");
    made.app = requiredText(json, "app");
    made.bundleID = requiredText(json, "bundleID");
    made.website = requiredText(json, "website");
    made.path = requiredText(json, "path");
    made.project = requiredText(json, "project");
    made.unit = optionalText(json, "unit");
    made.changes = integer(json, "changes");
    made.detail = optionalText(json, "detail");
    slice = std::move(made);
}

}  // namespace morrowlake

std::size_t std::hash<morrowlake::ActivitySlice>::operator()(const morrowlake::ActivitySlice& slice) const noexcept {
    using morrowlake::hashCombine;
    std::hash<std::string> texts;
    std::size_t seed = std::size_t(slice.source);
    seed = hashCombine(seed, std::hash<int64_t>()(slice.start));
    seed = hashCombine(seed, std::hash<int64_t>()(slice.end));
    for (const std::string* field : {&slice.app, &slice.bundleID, &slice.website, &slice.path, &slice.project}) {
        seed = hashCombine(seed, texts(*field));
    }
    seed = hashCombine(seed, slice.unit ? texts(*slice.unit) + 1 : 0);
    seed = hashCombine(seed, std::hash<int64_t>()(slice.changes));
    seed = hashCombine(seed, slice.detail ? texts(*slice.detail) + 1 : 0);
    return seed;
}
