#include "Core/Activity/ActivityArchive.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Foundation/JSONWriter.hpp"

namespace morrowlake {

namespace {

// The order of groups: the seven texts (an absent unit as ""), then an absent unit before a
// present one and `detail` (absent first), so that groups tying on the seven still have one order.
bool groupBefore(const ActivitySlice& a, const ActivitySlice& b) {
    static const std::string none;
    auto key = [](const ActivitySlice& s) {
        return std::make_tuple(rawValue(s.source), std::string_view(s.app), std::string_view(s.bundleID),
                               std::string_view(s.website), std::string_view(s.path), std::string_view(s.project),
                               std::string_view(s.unit ? *s.unit : none));
    };
    const auto ka = key(a), kb = key(b);
    if (ka != kb) return ka < kb;
    if (a.unit.has_value() != b.unit.has_value()) return !a.unit.has_value();
    return a.detail < b.detail;
}

struct ContextLess {
    bool operator()(const ActivitySlice& a, const ActivitySlice& b) const { return groupBefore(a, b); }
};

void checkInterval(int64_t start, int64_t end, int64_t changes) {
    if (end < start || changes < 0) throw ActivityArchiveError(ActivityArchiveError::invalidInterval);
}

std::vector<ActivitySlice> plainSlices(const nlohmann::json& json) {
    std::vector<ActivitySlice> slices;
    slices.reserve(json.size());
    for (const nlohmann::json& element : json) {
        ActivitySlice slice = element.get<ActivitySlice>();
        checkInterval(slice.start, slice.end, slice.changes);
        slices.push_back(std::move(slice));
    }
    return slices;
}

int64_t intervalValue(const nlohmann::json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    if (value.is_number_unsigned() && value.get<uint64_t>() <= uint64_t(INT64_MAX)) return int64_t(value.get<uint64_t>());
    throw ActivityArchiveError(ActivityArchiveError::invalidInterval);
}

nlohmann::json parse(std::string_view data) {
    try {
        return nlohmann::json::parse(data);
    } catch (const nlohmann::json::exception& error) {
        throw ActivityArchiveError(std::string("The activity archive is not JSON: ") + error.what());
    }
}

const nlohmann::json* groupsOf(const nlohmann::json& json) {
    if (!json.is_object()) return nullptr;
    auto it = json.find("groups");
    if (it == json.end() || !it->is_array()) return nullptr;
    return &*it;
}

// A context key: the source as a letter from 'a', a digit for the optional texts present
// (1 unit, 2 detail), then app, bundle identifier, website, path, project and the present
// optional texts, each as its decimal byte length, ':' and its bytes.
constexpr char firstSource = 'a';
constexpr size_t sourceCount = static_cast<size_t>(ActivitySlice::Source::vpn) + 1;
constexpr int unitPresent = 1;
constexpr int detailPresent = 2;

void appendText(std::string& out, const std::string& text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

[[noreturn]] void badContextSet(const char* why) {
    throw ActivityArchiveError(std::string("The stored context set does not read: ") + why);
}

std::string readText(std::string_view data, size_t& at) {
    size_t length = 0;
    const size_t digits = at;
    while (at < data.size() && data[at] >= '0' && data[at] <= '9') {
        if (at - digits >= 10) badContextSet("a text length is too long");
        length = length * 10 + size_t(data[at++] - '0');
    }
    if (at == digits || at >= data.size() || data[at] != ':') badContextSet("a text has no length");
    ++at;
    if (length > data.size() - at) badContextSet("a text runs past the end");
    std::string text(data.substr(at, length));
    at += length;
    return text;
}

}  // namespace

std::string ActivityArchive::encode(const std::vector<ActivitySlice>& slices) {
    std::map<ActivitySlice, std::vector<const ActivitySlice*>, ContextLess> groups;
    for (const ActivitySlice& slice : slices) groups[slice.context()].push_back(&slice);

    nlohmann::json out = nlohmann::json::object();
    nlohmann::json& list = out["groups"] = nlohmann::json::array();
    for (auto& [context, members] : groups) {
        // Equal starts keep their order, but their merge does not depend on it.
        std::stable_sort(members.begin(), members.end(),
                         [](const ActivitySlice* a, const ActivitySlice* b) { return a->start < b->start; });
        std::vector<std::vector<int64_t>> intervals;
        for (const ActivitySlice* slice : members) {
            if (!intervals.empty() && slice->start <= intervals.back()[1]) {
                std::vector<int64_t>& last = intervals.back();
                last[1] = std::max(last[1], slice->end);
                last[2] = ActivityInvestigation::saturatingAdd(last[2], slice->changes);
            } else {
                intervals.push_back({slice->start, slice->end, slice->changes});
            }
        }
        list.push_back({{"context", context}, {"intervals", intervals}});
    }
    return JSONWriter::compact(out);
}

std::vector<ActivitySlice> ActivityArchive::decode(std::string_view data) {
    const nlohmann::json json = parse(data);
    const nlohmann::json* groups = groupsOf(json);
    if (!groups) {
        if (json.is_array()) return plainSlices(json);
        throw ActivityArchiveError("The activity archive is neither an archive nor a list of slices.");
    }
    std::vector<ActivitySlice> slices;
    for (const nlohmann::json& group : *groups) {
        if (!group.is_object() || !group.contains("context") || !group.contains("intervals") ||
            !group.at("intervals").is_array()) {
            throw ActivityArchiveError("An activity archive group has no context or intervals.");
        }
        const ActivitySlice context = group.at("context").get<ActivitySlice>();
        for (const nlohmann::json& interval : group.at("intervals")) {
            if (!interval.is_array() || interval.size() != 3) throw ActivityArchiveError(ActivityArchiveError::invalidInterval);
            ActivitySlice slice = context;
            slice.start = intervalValue(interval[0]);
            slice.end = intervalValue(interval[1]);
            slice.changes = intervalValue(interval[2]);
            checkInterval(slice.start, slice.end, slice.changes);
            slices.push_back(std::move(slice));
        }
    }
    return slices;
}

std::vector<ActivitySlice> ActivityArchive::contexts(std::string_view data) {
    const nlohmann::json json = parse(data);
    if (const nlohmann::json* groups = groupsOf(json)) {
        try {
            std::vector<ActivitySlice> contexts;
            contexts.reserve(groups->size());
            for (const nlohmann::json& group : *groups) {
                if (!group.is_object() || !group.contains("context")) {
                    throw ActivityArchiveError("An activity archive group has no context.");
                }
                contexts.push_back(group.at("context").get<ActivitySlice>());
            }
            return contexts;
        } catch (const ActivityArchiveError&) {
            // Falls through to the full decoding, whose error is the one reported.
        }
    }
    return decode(data);
}

std::string ActivityArchive::contextKey(const ActivitySlice& context) {
    std::string key;
    key.reserve(16 + context.app.size() + context.bundleID.size() + context.website.size() + context.path.size() +
                context.project.size() + (context.unit ? context.unit->size() : 0) +
                (context.detail ? context.detail->size() : 0));
    key += char(firstSource + static_cast<int>(context.source));
    key += char('0' + (context.unit ? unitPresent : 0) + (context.detail ? detailPresent : 0));
    for (const std::string* text : {&context.app, &context.bundleID, &context.website, &context.path, &context.project})
        appendText(key, *text);
    if (context.unit) appendText(key, *context.unit);
    if (context.detail) appendText(key, *context.detail);
    return key;
}

std::vector<ActivityArchive::KeyedContext> ActivityArchive::decodeContextSet(std::string_view data) {
    const std::string_view prefix = contextSetPrefix;
    if (!data.starts_with(prefix)) badContextSet("it is not a context set");
    std::vector<KeyedContext> contexts;
    size_t at = prefix.size();
    while (at < data.size()) {
        const size_t start = at;
        if (data.size() - at < 2) badContextSet("a context is cut short");
        const int source = data[at] - firstSource;
        const int present = data[at + 1] - '0';
        if (source < 0 || size_t(source) >= sourceCount) badContextSet("a context has an unknown source");
        if (present < 0 || present > (unitPresent | detailPresent)) badContextSet("a context has unknown texts");
        at += 2;
        KeyedContext keyed;
        ActivitySlice& context = keyed.context;
        context.source = static_cast<ActivitySlice::Source>(source);
        for (std::string* text : {&context.app, &context.bundleID, &context.website, &context.path, &context.project})
            *text = readText(data, at);
        if (present & unitPresent) context.unit = readText(data, at);
        if (present & detailPresent) context.detail = readText(data, at);
        keyed.key = std::string(data.substr(start, at - start));
        contexts.push_back(std::move(keyed));
    }
    return contexts;
}

}  // namespace morrowlake
