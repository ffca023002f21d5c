#include "Access/AccessPlaces.hpp"

#include <utility>

#include "Access/AccessError.hpp"
#include "Access/AccessJSON.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Calendar/RangeNavigation.hpp"

namespace morrowlake {

AccessPlaceMember::AccessPlaceMember(std::string label, int64_t here, int64_t away, int64_t agent, int64_t total,
                                     double share)
    : label(std::move(label)), here(here), away(away), agent(agent), total(total), share(share) {}

nlohmann::json AccessPlaceMember::json() const {
    AccessJSON::Fields fields;
    fields.set("label", label);
    fields.set("here", here);
    fields.set("away", away);
    fields.set("agent", agent);
    fields.set("total", total);
    fields.set("share", share);
    return std::move(fields).json();
}

AccessPlaceMember AccessPlaceMember::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessPlaceMember(reader.text("label"), reader.integer("here"), reader.integer("away"),
                             reader.integer("agent"), reader.integer("total"), reader.number("share"));
}

AccessPlaceDecision::AccessPlaceDecision(std::string outcome, std::string label, std::vector<std::string> path,
                                         int64_t depth, double share, std::optional<int64_t> clusterChildren,
                                         std::optional<double> clusterLargestShare, std::optional<int64_t> budget,
                                         std::optional<int64_t> budgetOf)
    : outcome(std::move(outcome)), label(std::move(label)), path(std::move(path)), depth(depth), share(share),
      clusterChildren(clusterChildren), clusterLargestShare(clusterLargestShare), budget(budget), budgetOf(budgetOf) {}

nlohmann::json AccessPlaceDecision::json() const {
    AccessJSON::Fields fields;
    fields.set("outcome", outcome);
    fields.set("label", label);
    fields.set("path", path);
    fields.set("depth", depth);
    fields.set("share", share);
    fields.set("cluster_children", clusterChildren);
    fields.set("cluster_largest_share", clusterLargestShare);
    fields.set("budget", budget);
    fields.set("budget_of", budgetOf);
    return std::move(fields).json();
}

AccessPlaceDecision AccessPlaceDecision::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessPlaceDecision(reader.text("outcome"), reader.text("label"), reader.texts("path"),
                               reader.integer("depth"), reader.number("share"), reader.optionalInteger("cluster_children"),
                               reader.optionalNumber("cluster_largest_share"), reader.optionalInteger("budget"),
                               reader.optionalInteger("budget_of"));
}

AccessPlaceRow::AccessPlaceRow(std::string kind, std::string label, std::vector<std::string> path, int64_t depth,
                               bool named, int64_t here, int64_t away, int64_t agent, int64_t total, double share,
                               int64_t folded, std::optional<std::string> marks,
                               std::optional<std::vector<AccessPlaceMember>> members,
                               std::optional<std::vector<std::string>> flags, std::optional<std::string> changesUnder)
    : kind(std::move(kind)), label(std::move(label)), path(std::move(path)), depth(depth), named(named), here(here),
      away(away), agent(agent), total(total), share(share), folded(folded), marks(std::move(marks)),
      members(std::move(members)), flags(std::move(flags)), changesUnder(std::move(changesUnder)) {}

nlohmann::json AccessPlaceRow::json() const {
    AccessJSON::Fields fields;
    fields.set("kind", kind);
    fields.set("label", label);
    fields.set("path", path);
    fields.set("depth", depth);
    fields.set("named", named);
    fields.set("here", here);
    fields.set("away", away);
    fields.set("agent", agent);
    fields.set("total", total);
    fields.set("share", share);
    fields.set("folded", folded);
    fields.set("marks", marks);
    fields.set("members", members);
    fields.set("flags", flags);
    fields.set("changes_under", changesUnder);
    return std::move(fields).json();
}

AccessPlaceRow AccessPlaceRow::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessPlaceRow(reader.text("kind"), reader.text("label"), reader.texts("path"), reader.integer("depth"),
                          reader.boolean("named"), reader.integer("here"), reader.integer("away"),
                          reader.integer("agent"), reader.integer("total"), reader.number("share"),
                          reader.integer("folded"), reader.optionalText("marks"),
                          reader.optionalRecords<AccessPlaceMember>("members"), reader.optionalTexts("flags"),
                          reader.optionalText("changes_under"));
}

AccessPlaceTree::AccessPlaceTree(std::string tree, std::string unit, std::string source,
                                 std::vector<AccessPlaceRow> rows, int64_t here, int64_t away, int64_t agent,
                                 int64_t total, int64_t namedCount, int64_t otherPlaces, int64_t otherTotal,
                                 int64_t backgroundTotal, std::vector<std::string> missingDays,
                                 std::optional<std::vector<AccessPlaceDecision>> decisions)
    : tree(std::move(tree)), unit(std::move(unit)), source(std::move(source)), rows(std::move(rows)), here(here),
      away(away), agent(agent), total(total), namedCount(namedCount), otherPlaces(otherPlaces),
      otherTotal(otherTotal), backgroundTotal(backgroundTotal), missingDays(std::move(missingDays)),
      decisions(std::move(decisions)) {}

nlohmann::json AccessPlaceTree::json() const {
    AccessJSON::Fields fields;
    fields.set("tree", tree);
    fields.set("unit", unit);
    fields.set("source", source);
    fields.set("rows", rows);
    fields.set("here", here);
    fields.set("away", away);
    fields.set("agent", agent);
    fields.set("total", total);
    fields.set("named_count", namedCount);
    fields.set("other_places", otherPlaces);
    fields.set("other_total", otherTotal);
    fields.set("background_total", backgroundTotal);
    fields.set("missing_days", missingDays);
    fields.set("decisions", decisions);
    return std::move(fields).json();
}

AccessPlaceTree AccessPlaceTree::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessPlaceTree(reader.text("tree"), reader.text("unit"), reader.text("source"),
                           reader.records<AccessPlaceRow>("rows"), reader.integer("here"), reader.integer("away"),
                           reader.integer("agent"), reader.integer("total"), reader.integer("named_count"),
                           reader.integer("other_places"), reader.integer("other_total"),
                           reader.integer("background_total"), reader.texts("missing_days"),
                           reader.optionalRecords<AccessPlaceDecision>("decisions"));
}

const std::array<AccessPlaceRange, 4>& AccessPlaceRange::allCases() {
    static const std::array<AccessPlaceRange, 4> cases{day, week, fourWeeks, quarter};
    return cases;
}

std::string_view AccessPlaceRange::rawValue() const {
    switch (value) {
        case day: return "day";
        case week: return "week";
        case fourWeeks: return "4weeks";
        case quarter: return "quarter";
    }
    return "day";
}

AccessPlaceRange AccessPlaceRange::parse(const std::optional<std::string>& text) {
    if (!text || text->empty()) return day;
    if (*text == "month") return fourWeeks;
    for (AccessPlaceRange range : allCases()) {
        if (*text == range.rawValue()) return range;
    }
    std::string message = "range must be one of ";
    for (AccessPlaceRange range : allCases()) {
        if (range != day) message += ", ";
        message += range.rawValue();
    }
    message += "; got “" + AccessError::shown(*text) + "”.";
    throw AccessError::badArgument(std::move(message));
}

std::optional<std::pair<std::string, std::string>> AccessPlaceRange::days(std::string_view containing,
                                                                          const Calendar& calendar) const {
    if (value == day) return std::pair{std::string(containing), std::string(containing)};
    std::optional<std::string> weekKey = LocalDay::weekKey(containing, calendar);
    if (!weekKey) return std::nullopt;
    const RangeMode mode = value == week ? RangeMode::week : value == fourWeeks ? RangeMode::fourWeeks : RangeMode::quarter;
    std::optional<RangeNavigation> navigation = RangeNavigation::make(mode, *weekKey, calendar);
    if (!navigation) return std::nullopt;
    return std::pair{navigation->firstDayKey(calendar), navigation->lastDayKey()};
}

AccessPlacesResponse::AccessPlacesResponse(int schemaVersion, std::string range, std::string from, std::string to,
                                           int64_t days, std::vector<AccessPlaceTree> trees,
                                           std::vector<std::string> notes, std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), range(std::move(range)), from(std::move(from)), to(std::move(to)), days(days),
      trees(std::move(trees)), notes(std::move(notes)), omitted(std::move(omitted)) {}

nlohmann::json AccessPlacesResponse::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("range", range);
    fields.set("from", from);
    fields.set("to", to);
    fields.set("days", days);
    fields.set("trees", trees);
    fields.set("notes", notes);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessPlacesResponse AccessPlacesResponse::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessPlacesResponse(static_cast<int>(reader.integer("schema_version")), reader.text("range"),
                                reader.text("from"), reader.text("to"), reader.integer("days"),
                                reader.records<AccessPlaceTree>("trees"), reader.texts("notes"),
                                reader.texts("omitted"));
}

}  // namespace morrowlake
