#include "Core/Trackers/ActivityTracker.hpp"

#include <array>
#include <cstdint>

#include "Core/Foundation/SecureRandom.hpp"

namespace morrowlake {

namespace {

bool isHyphenAt(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

ActivityTracker::ActivityTracker(std::string_view id, std::string name, std::vector<TrackerEntry> entries)
    : id(parseID(id).value_or(std::string(id))), name(std::move(name)), entries(std::move(entries)) {}

bool ActivityTracker::matches(const ActivitySlice& slice) const {
    for (const TrackerEntry& entry : entries) {
        if (entry.matches(slice)) return true;
    }
    return false;
}

std::string ActivityTracker::makeID() {
    std::array<uint8_t, 16> bytes{};
    SecureRandom::fill(bytes);
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::optional<std::string> ActivityTracker::parseID(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::string upper(text);
    for (size_t i = 0; i < upper.size(); ++i) {
        char& c = upper[i];
        if (isHyphenAt(i)) {
            if (c != '-') return std::nullopt;
        } else if (c >= 'a' && c <= 'f') {
            c = char(c - 'a' + 'A');
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return std::nullopt;
        }
    }
    return upper;
}

nlohmann::ordered_json ActivityTracker::toJSON() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = parseID(id).value_or(id);
    json["name"] = name;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TrackerEntry& entry : entries) list.push_back(entry.toJSON());
    json["entries"] = std::move(list);
    return json;
}

ActivityTracker ActivityTracker::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) throw TrackerError("A tracker is not an object.");
    auto member = [&](const char* key) -> const nlohmann::json& {
        auto found = json.find(key);
        if (found == json.end()) throw TrackerError(std::string("A tracker has no \"") + key + "\".");
        return *found;
    };
    const nlohmann::json& id = member("id");
    const nlohmann::json& name = member("name");
    const nlohmann::json& entries = member("entries");
    if (!id.is_string()) throw TrackerError("A tracker's \"id\" is not text.");
    std::optional<std::string> parsed = parseID(id.get_ref<const std::string&>());
    if (!parsed) throw TrackerError("A tracker's \"id\" is not a UUID.");
    if (!name.is_string()) throw TrackerError("A tracker's \"name\" is not text.");
    if (!entries.is_array()) throw TrackerError("A tracker's \"entries\" is not a list.");
    ActivityTracker tracker;
    tracker.id = std::move(*parsed);
    tracker.name = name.get<std::string>();
    tracker.entries.reserve(entries.size());
    for (const nlohmann::json& entry : entries) tracker.entries.push_back(TrackerEntry::fromJSON(entry));
    return tracker;
}

std::string ActivityTracker::encode(const std::vector<ActivityTracker>& trackers) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ActivityTracker& tracker : trackers) list.push_back(tracker.toJSON());
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<ActivityTracker> ActivityTracker::decode(std::string_view text) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw TrackerError(std::string("The trackers are not valid JSON: ") + error.what());
    }
    if (!json.is_array()) throw TrackerError("The trackers are not a list.");
    std::vector<ActivityTracker> trackers;
    trackers.reserve(json.size());
    for (const nlohmann::json& tracker : json) trackers.push_back(fromJSON(tracker));
    return trackers;
}

}  // namespace morrowlake
