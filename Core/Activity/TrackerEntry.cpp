#include "Core/Activity/TrackerEntry.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/CaptureRules/TextFold.hpp"
#include "Core/Foundation/HashCombine.hpp"

namespace morrowlake {

namespace {

using Kind = TrackerEntry::Kind;
using Source = ActivitySlice::Source;

struct KindNames {
    Kind kind;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

constexpr std::array<KindNames, 12> kindNames{{
    {Kind::app, "app", "Apps", "app"},
    {Kind::website, "website", "Websites", "globe"},
    {Kind::folder, "folder", "Folders", "folder"},
    {Kind::project, "project", "Projects", "square.stack.3d.up"},
    {Kind::agent, "agent", "Agents", "terminal"},
    {Kind::wifi, "wifi", "Wi-Fi networks", "wifi"},
    {Kind::presence, "presence", "Presence", "person"},
    {Kind::microphone, "microphone", "Microphone", "mic"},
    {Kind::camera, "camera", "Camera", "video"},
    {Kind::power, "power", "Power", "battery.75percent"},
    {Kind::awake, "awake", "Kept awake", "cup.and.saucer"},
    {Kind::vpn, "vpn", "VPN", "network.badge.shield.half.filled"},
}};

const KindNames& names(Kind kind) {
    for (const KindNames& entry : kindNames) {
        if (entry.kind == kind) return entry;
    }
    return kindNames[0];
}

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool endsWithDotAnd(std::string_view website, std::string_view value) {
    return website.size() > value.size() && website.ends_with(value) && website[website.size() - value.size() - 1] == '.';
}

bool isInFolder(std::string_view path, std::string_view folder) {
    if (folder == "/") return path.starts_with('/');
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

bool byIDOrApp(const ActivitySlice& slice, const std::string& value) {
    return slice.bundleID == value || slice.app == value;
}

std::string requiredText(const nlohmann::json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end()) throw TrackerError(std::string("A tracker entry has no \"") + key + "\".");
    if (!found->is_string()) throw TrackerError(std::string("A tracker entry's \"") + key + "\" is not text.");
    return found->get<std::string>();
}

}  // namespace

std::string_view rawValue(TrackerEntry::Kind kind) { return names(kind).raw; }

std::optional<TrackerEntry::Kind> trackerKindFromRawValue(std::string_view raw) {
    for (const KindNames& entry : kindNames) {
        if (entry.raw == raw) return entry.kind;
    }
    return std::nullopt;
}

std::string agentMatchKey(std::string_view name) {
    if (isASCII(name)) {
        std::string lower(name);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        }
        return lower;
    }
    // Lower-casing can leave a composed text decomposed; compose again so equal names stay equal.
    return TextFold::composed(IgnoreRules::lowercased(name));
}

TrackerEntry::TrackerEntry(Kind kind, std::string_view value, std::string_view label)
    : kind(kind), value(TextFold::composed(value)), label(TextFold::composed(label)) {}

std::string TrackerEntry::shownLabel() const {
    if (kind == Kind::presence && label == activeLabel) return "At your computer";
    return label;
}

std::string TrackerEntry::id() const {
    std::string id(rawValue(kind));
    id += '|';
    id += value;
    return id;
}

std::string_view TrackerEntry::title(Kind kind) { return names(kind).title; }
std::string_view TrackerEntry::symbol(Kind kind) { return names(kind).symbol; }

std::string_view TrackerEntry::symbol() const {
    if (kind == Kind::presence && label == passiveLabel) return "play.rectangle";
    return symbol(kind);
}

bool TrackerEntry::matches(const ActivitySlice& slice) const {
    switch (kind) {
        case Kind::app: return slice.source == Source::focus && byIDOrApp(slice, value);
        case Kind::website: return slice.website == value || endsWithDotAnd(slice.website, value);
        case Kind::folder: return isInFolder(slice.path, value);
        case Kind::project: return slice.groupPath() == value || slice.project == value;
        case Kind::agent: return slice.source == Source::agent && agentMatchKey(slice.app) == agentMatchKey(value);
        case Kind::wifi: return slice.source == Source::wifi && slice.app == value;
        case Kind::presence:
            return value == passiveValue ? slice.source == Source::passive : slice.source == Source::presence;
        case Kind::microphone: return slice.source == Source::microphone && byIDOrApp(slice, value);
        case Kind::camera: return slice.source == Source::camera && byIDOrApp(slice, value);
        case Kind::power: return false;
        case Kind::awake: return slice.source == Source::awake && byIDOrApp(slice, value);
        case Kind::vpn: return slice.source == Source::vpn && slice.app == value;
    }
    return false;
}

std::vector<TrackerEntry> TrackerEntry::catalog(const std::vector<ActivitySlice>& slices) {
    std::vector<const ActivitySlice*> pointers;
    pointers.reserve(slices.size());
    for (const ActivitySlice& slice : slices) pointers.push_back(&slice);
    return catalogInPlace(pointers);
}

std::vector<TrackerEntry> TrackerEntry::catalogInPlace(const std::vector<const ActivitySlice*>& slices) {
    // Keyed by the kind's number and the value, which is the id; slices are already NFC. The
    // last label offered stays. Most slices name entries already found: they cost a lookup.
    std::unordered_map<std::string, TrackerEntry> found;
    std::string key;
    auto put = [&](Kind kind, const std::string& value, const std::string& label) {
        key.assign(1, static_cast<char>(kind)).append(value);
        auto it = found.find(key);
        if (it != found.end()) {
            if (it->second.label != label) it->second.label = label;
            return;
        }
        TrackerEntry entry;
        entry.kind = kind;
        entry.value = value;
        entry.label = label;
        found.emplace(key, std::move(entry));
    };
    for (const ActivitySlice* pointer : slices) {
        const ActivitySlice& slice = *pointer;
        if (std::optional<Named> offered = named(slice.source)) {
            const std::string& value = offered->byBundle && !slice.bundleID.empty() ? slice.bundleID : slice.app;
            if (!value.empty()) put(offered->kind, value, slice.app);
        } else if (slice.source == Source::presence) {
            put(Kind::presence, activeValue, activeLabel);
        } else if (slice.source == Source::passive) {
            put(Kind::presence, passiveValue, passiveLabel);
        }
        if (!slice.website.empty()) put(Kind::website, slice.website, slice.website);
        if (!slice.project.empty()) {
            const std::string& group = slice.groupPath();
            put(Kind::project, group.empty() ? slice.project : group, slice.project);
        }
        if (!slice.path.empty()) put(Kind::folder, slice.path, ActivityInvestigation::lastComponent(slice.path));
    }
    std::vector<TrackerEntry> result;
    result.reserve(found.size());
    for (auto& [key, entry] : found) result.push_back(std::move(entry));
    std::sort(result.begin(), result.end(), [](const TrackerEntry& a, const TrackerEntry& b) {
        return std::forward_as_tuple(rawValue(a.kind), a.label, a.value) <
               std::forward_as_tuple(rawValue(b.kind), b.label, b.value);
    });
    return result;
}

std::optional<TrackerEntry::Named> TrackerEntry::named(ActivitySlice::Source source) {
    switch (source) {
        case Source::focus: return Named{Kind::app, true};
        case Source::microphone: return Named{Kind::microphone, true};
        case Source::camera: return Named{Kind::camera, true};
        case Source::awake: return Named{Kind::awake, true};
        case Source::agent: return Named{Kind::agent, false};
        case Source::wifi: return Named{Kind::wifi, false};
        case Source::vpn: return Named{Kind::vpn, false};
        case Source::presence:
        case Source::passive:
        case Source::changes:
        case Source::power: return std::nullopt;
    }
    return std::nullopt;
}

nlohmann::ordered_json TrackerEntry::toJSON() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["kind"] = std::string(rawValue(kind));
    json["value"] = value;
    json["label"] = label;
    return json;
}

TrackerEntry TrackerEntry::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) throw TrackerError("A tracker entry is not an object.");
    const std::string kind = requiredText(json, "kind");
    std::optional<Kind> parsed = trackerKindFromRawValue(kind);
    if (!parsed) throw TrackerError("A tracker entry has the unknown kind \"" + kind + "\".");
    return TrackerEntry(*parsed, requiredText(json, "value"), requiredText(json, "label"));
}

}  // namespace morrowlake

std::size_t std::hash<morrowlake::TrackerEntry>::operator()(const morrowlake::TrackerEntry& entry) const noexcept {
    std::hash<std::string> texts;
    std::size_t seed = std::hash<std::string_view>()(morrowlake::rawValue(entry.kind));
    for (const std::string* field : {&entry.value, &entry.label}) {
        seed = morrowlake::hashCombine(seed, texts(*field));
    }
    return seed;
}
