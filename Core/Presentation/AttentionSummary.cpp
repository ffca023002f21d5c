#include "Core/Presentation/AttentionSummary.hpp"

#include <algorithm>
#include <cmath>

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Places/PlaceAppearance.hpp"

namespace morrowlake {

namespace {

using PlaceRowKind = DayPlaces::Place::Kind;

bool counts(const DayPlaces::Place& place) {
    return (place.kind == PlaceRowKind::place || place.kind == PlaceRowKind::nodeOther ||
            place.kind == PlaceRowKind::cluster) &&
           place.total() >= 1 && !place.path.empty();
}

bool isSummaryName(const std::string& name) { return name == "Hidden" || name == "Other" || name == "Background"; }

int64_t roundedSeconds(const PlaceWeight& weight) { return static_cast<int64_t>(std::llround(weight.total())); }

int64_t unnamed(int64_t recorded, int64_t hidden, const std::map<std::string, int64_t>& apps) {
    int64_t named = 0;
    for (const auto& [name, seconds] : apps) named += seconds;
    return std::max<int64_t>(recorded - hidden - named, 0);
}

}  // namespace

std::string AttentionSummary::Entry::percentage() const {
    return std::to_string(static_cast<int64_t>(std::round(fraction * 100))) + "%";
}

std::string AttentionSummary::Entry::duration() const { return ActiveTimeFormatting::duration(seconds); }

AttentionSummary AttentionSummary::build(const std::vector<DayPlaces>& days) {
    AttentionSummary summary;
    std::map<std::string, int64_t> apps;
    std::map<std::string, int64_t> sites;
    for (const DayPlaces& day : days) {
        summary.recordedSeconds += day.totals.attentionSeconds;
        summary.hiddenSeconds += day.totals.hiddenSeconds;
        if (day.schema >= 3) {
            for (const DayPlaces::Place& place : day.websites.places)
                if (counts(place)) sites[place.path[0]] += place.total();
        }
        for (const DayPlaces::Place& place : day.attention.places) {
            if (!counts(place) || isSummaryName(place.path[0])) continue;
            apps[place.path[0]] += place.total();
            if (day.schema >= 3) continue;
            if (place.path.size() >= 2 && PlaceAppearance::looksLikeHost(place.path[1])) {
                sites[place.path[1]] += place.total();
            } else if (place.kind == PlaceRowKind::cluster && place.path.size() == 1) {
                for (const DayPlaces::Place::Member& member : place.members)
                    if (PlaceAppearance::looksLikeHost(member.label)) sites[member.label] += member.total();
            }
        }
    }
    summary.unnamedSeconds = unnamed(summary.recordedSeconds, summary.hiddenSeconds, apps);
    summary.apps = ranked(apps, summary.recordedSeconds);
    summary.sites = ranked(sites, summary.recordedSeconds);
    return summary;
}

AttentionSummary AttentionSummary::build(const PlaceTree& attention, const PlaceTree& websites) {
    AttentionSummary summary;
    summary.recordedSeconds = roundedSeconds(attention.root().subtree);
    if (const PlaceTree::Node* hidden = attention.node({"Hidden"})) summary.hiddenSeconds = roundedSeconds(hidden->subtree);
    std::map<std::string, int64_t> apps;
    for (const auto& [name, child] : attention.root().children) {
        if (name == "Hidden") continue;
        if (int64_t seconds = roundedSeconds(child.subtree); seconds > 0) apps[name] = seconds;
    }
    std::map<std::string, int64_t> sites;
    for (const auto& [name, child] : websites.root().children)
        if (int64_t seconds = roundedSeconds(child.subtree); seconds > 0) sites[name] = seconds;
    summary.unnamedSeconds = unnamed(summary.recordedSeconds, summary.hiddenSeconds, apps);
    summary.apps = ranked(apps, summary.recordedSeconds);
    summary.sites = ranked(sites, summary.recordedSeconds);
    return summary;
}

std::vector<AttentionSummary::Entry> AttentionSummary::ranked(const std::map<std::string, int64_t>& seconds,
                                                              int64_t total) {
    std::vector<std::pair<std::string, int64_t>> pairs(seconds.begin(), seconds.end());
    // The map is already in name order, so a stable sort by seconds keeps ties by name.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (pairs.size() > maxEntries) pairs.resize(maxEntries);
    const double divisor = static_cast<double>(std::max<int64_t>(total, 1));
    std::vector<Entry> entries;
    for (auto& [name, value] : pairs)
        entries.push_back(Entry{name, value, std::min(static_cast<double>(value) / divisor, 1.0)});
    return entries;
}

}  // namespace morrowlake
