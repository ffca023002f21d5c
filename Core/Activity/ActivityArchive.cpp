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

}  // namespace morrowlake
