#include "Core/Presentation/DayLanes.hpp"

#include <utility>

namespace morrowlake {

namespace {

bool endsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

}  // namespace

DayLanes::Header::Header(std::string label, std::optional<std::string> suffix, PlaceKind placeKind,
                         std::vector<std::string> path, DayPlaces::Place::Kind rowKind, int64_t here, int64_t away,
                         int64_t agent, int64_t folded, double share, std::optional<std::string> absolutePath,
                         std::vector<DayPlaces::Place::Member> members, ChangeFlags flags)
    : label(std::move(label)),
      placeKind(placeKind),
      path(std::move(path)),
      rowKind(rowKind),
      here(here),
      away(away),
      agent(agent),
      folded(folded),
      share(share),
      absolutePath(std::move(absolutePath)),
      members(std::move(members)),
      flags(flags) {
    if (suffix && endsWith(this->label, suffixSeparator + *suffix)) this->suffix = std::move(suffix);
}

std::string DayLanes::Header::name() const {
    if (!suffix || suffix->empty()) return label;
    const std::string ending = suffixSeparator + *suffix;
    // Both are whole UTF-8 texts and one ends the other, so bytes compare as characters do.
    if (!endsWith(label, ending) || label.size() <= ending.size()) return label;
    return label.substr(0, label.size() - ending.size());
}

bool DayLanes::Header::truncatesMiddle() const {
    switch (placeKind.value) {
        case PlaceKind::folder:
        case PlaceKind::file:
        case PlaceKind::cluster:
        case PlaceKind::bulk:
        case PlaceKind::burst: return true;
        default: return false;
    }
}

int64_t DayLanes::Lane::seconds() const {
    int64_t sum = 0;
    for (const Block& block : blocks) sum += block.seconds();
    return sum;
}

bool DayLanes::HeatRow::isCountOnly() const {
    for (const HeatCell& cell : cells)
        if (cell.level > 0) return false;
    return true;
}

DayLanes::DayLanes(std::string dayKey, DayAxis axis, std::vector<PresenceBlock> presence, std::vector<Lane> attention,
                   std::vector<Lane> websites, std::vector<Lane> agents, std::vector<Lane> wifi,
                   std::vector<HeatRow> changes, DayPlaces::Totals totals, int64_t unlockedSeconds,
                   std::optional<int64_t> firstActivity, std::optional<int64_t> lastActivity, bool fromRawRows)
    : dayKey(std::move(dayKey)),
      axis(axis),
      presence(std::move(presence)),
      websites(std::move(websites)),
      attention(std::move(attention)),
      agents(std::move(agents)),
      wifi(std::move(wifi)),
      changes(std::move(changes)),
      totals(totals),
      unlockedSeconds(unlockedSeconds),
      firstActivity(firstActivity),
      lastActivity(lastActivity),
      fromRawRows(fromRawRows) {}

std::vector<DayLanes::Lane> DayLanes::lanes() const {
    std::vector<Lane> all;
    all.reserve(attention.size() + websites.size() + agents.size() + wifi.size());
    for (const std::vector<Lane>* group : {&attention, &websites, &agents, &wifi})
        all.insert(all.end(), group->begin(), group->end());
    return all;
}

std::vector<std::string> DayLanes::rowIDs() const {
    std::vector<std::string> ids;
    for (const std::vector<Lane>* group : {&attention, &websites, &agents, &wifi})
        for (const Lane& lane : *group) ids.push_back(lane.id);
    for (const HeatRow& row : changes) ids.push_back(row.id);
    return ids;
}

const DayLanes::Lane* DayLanes::lane(std::string_view id) const {
    for (const std::vector<Lane>* group : {&attention, &websites, &agents, &wifi})
        for (const Lane& lane : *group)
            if (lane.id == id) return &lane;
    return nullptr;
}

const DayLanes::HeatRow* DayLanes::heatRow(std::string_view id) const {
    for (const HeatRow& row : changes)
        if (row.id == id) return &row;
    return nullptr;
}

std::optional<DayLanes::Header> DayLanes::header(std::string_view id) const {
    if (const Lane* found = lane(id)) return found->header;
    if (const HeatRow* found = heatRow(id)) return found->header;
    return std::nullopt;
}

bool DayLanes::isEmpty() const {
    if (!attention.empty() || !websites.empty() || !agents.empty() || !changes.empty()) return false;
    for (const PresenceBlock& block : presence)
        if (block.state == PresenceState::active) return false;
    return true;
}

}  // namespace morrowlake
