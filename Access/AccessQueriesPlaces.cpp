// AccessQueries::places with its span, and the place records both places and day lanes build:
// range and day trees, members, decisions, marks and notes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Access/AccessDayKey.hpp"
#include "Access/AccessError.hpp"
#include "Access/AccessQueries.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Places/DayPlacesStore.hpp"

namespace morrowlake {

namespace {

using RowKind = RolledPlaces::Row::Kind;

// A raw tree of thousands of folders records a decision for every folded child.
constexpr size_t maxListedDecisions = 2000;

const std::string listedDecisionsNote = "Only the first 2000 decisions of each tree are listed.";
const std::string withheldNamesNote =
    "Place names are withheld: the place_names scope is off. Every weight, share and mark below is real; only the labels were replaced, and `path` was cleared.";

// Halves away from zero; the weights are finite and far inside 64 bits.
int64_t rounded(double value) { return static_cast<int64_t>(std::llround(value)); }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

bool isNamedKind(std::string_view kind) { return kind == "place" || kind == "node_other" || kind == "cluster"; }

// The label a named row gets while names are withheld; n counts the tree's named rows from 1.
std::string anonymousLabel(std::string_view kind, int64_t n) {
    std::string label = "place " + std::to_string(n);
    if (kind == "cluster") label += " · folders";
    if (kind == "node_other") label += " · other";
    return label;
}

std::optional<std::vector<std::string>> flagNames(ChangeFlags flags) {
    std::vector<std::string> names = flags.wireNames();
    if (names.empty()) return std::nullopt;
    return names;
}

AccessPlaceDecision decisionRecord(const PlaceDecision& decision, bool allowsNames) {
    const bool clustered = decision.outcome == PlaceDecision::Outcome::clustered;
    const bool budget = decision.outcome == PlaceDecision::Outcome::budget;
    return AccessPlaceDecision(
        std::string(decision.outcome.rawValue()),
        allowsNames ? decision.label : "node at depth " + std::to_string(decision.depth),
        allowsNames ? decision.path : std::vector<std::string>{}, decision.depth, decision.share,
        clustered ? std::optional<int64_t>(decision.clusterChildren) : std::nullopt,
        clustered ? std::optional<double>(decision.clusterLargestShare) : std::nullopt,
        budget ? std::optional<int64_t>(decision.budget) : std::nullopt,
        budget ? std::optional<int64_t>(decision.budgetOf) : std::nullopt);
}

// The tree fields both kinds of tree take from their finished rows.
void summarise(AccessPlaceTree& tree) {
    bool seenOther = false, seenBackground = false;
    for (const AccessPlaceRow& row : tree.rows) {
        if (row.named) ++tree.namedCount;
        if (row.kind == "other" && !seenOther) {
            seenOther = true;
            tree.otherPlaces = row.folded;
            tree.otherTotal = row.total;
        }
        if (row.kind == "background" && !seenBackground) {
            seenBackground = true;
            tree.backgroundTotal = row.total;
        }
    }
}

}  // namespace

std::vector<PlaceTreeKind> AccessQueries::treeKinds(const std::optional<std::string>& tree) {
    const auto& all = PlaceTreeKind::allCases();
    if (!tree || tree->empty() || *tree == "all") return {all.begin(), all.end()};
    if (std::optional<PlaceTreeKind> kind = PlaceTreeKind::fromRawValue(*tree)) return {*kind};
    std::string message = "tree must be one of ";
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0) message += ", ";
        message += all[i].rawValue();
    }
    message += ", or all; got “" + AccessError::shown(*tree) + "”.";
    throw AccessError::badArgument(std::move(message));
}

std::string AccessQueries::markKey(PlaceTreeKind tree, std::string_view rowKind, const std::vector<std::string>& path) {
    std::string key(tree.rawValue());
    key += '\x1f';
    key += rowKind;
    key += '\x1f';
    key += joined(path, "/");
    return key;
}

std::map<std::string, std::string> AccessQueries::marks(const DayPlaces& day, const std::vector<PlaceTreeKind>& kinds) {
    std::map<std::string, std::string> result;
    for (PlaceTreeKind kind : kinds) {
        for (const DayPlaces::Place& place : day.tree(kind).places) {
            if (place.marks.empty()) continue;
            result[markKey(kind, DayPlaces::Place::kindText(place.kind), place.path)] = place.marks;
        }
    }
    return result;
}

std::vector<AccessQueries::WireRow> AccessQueries::wireRows(const std::vector<RolledPlaces::Row>& rows) {
    std::vector<WireRow> wire;
    wire.reserve(rows.size() + 2);
    std::optional<WireRow> other, background;
    for (const RolledPlaces::Row& row : rows) {
        const bool leaf = row.isNamed() && row.path.size() == 1;
        const bool isOther = row.kind == RowKind::other || (leaf && row.path[0] == PlacesLoader::foldedLeaf);
        const bool isBackground =
            row.kind == RowKind::background || (leaf && row.path[0] == PlacesLoader::backgroundLeaf);
        if (isOther) {
            if (!other) {
                other.emplace();
                other->kind = "other";
            }
            other->weight = other->weight + row.weight;
            other->folded += row.foldedCount;
        } else if (isBackground) {
            if (!background) {
                background.emplace();
                background->kind = "background";
                background->label = PlacesLoader::backgroundLeaf;
            }
            background->weight = background->weight + row.weight;
        } else {
            wire.push_back(WireRow{std::string(DayPlaces::Place::kindText(row.kind)), row.path, row.label, row.weight,
                                   row.foldedCount, row.path, static_cast<int64_t>(row.path.size()), row.members,
                                   row.flags});
        }
    }
    if (other && (other->weight.here + other->weight.away > 0 || other->folded > 0)) {
        other->label = PlacesLoader::foldedLeaf;
        if (other->folded > 0) {
            other->label += " · " + std::to_string(other->folded) + " place" + (other->folded == 1 ? "" : "s");
        }
        wire.push_back(std::move(*other));
    }
    if (background && background->weight.here + background->weight.away > 0) wire.push_back(std::move(*background));
    return wire;
}

AccessPlaceTree AccessQueries::tree(const PlacesRange& range, const std::map<std::string, std::string>& marks,
                                    bool explain, bool allowsNames) {
    const PlaceWeight& total = range.places.total;
    const double whole = total.here + total.away;
    const PlaceTreeKind kind = range.places.kind;

    AccessPlaceTree tree(std::string(kind.rawValue()), std::string(kind.unit()), range.fromRawRows ? "raw" : "stored",
                         {}, rounded(total.here), rounded(total.away), rounded(total.agent), rounded(whole), 0, 0, 0,
                         0, range.missingDays, std::nullopt);
    int64_t n = 0;
    for (WireRow& row : wireRows(range.places.rows)) {
        const bool named = isNamedKind(row.kind);
        if (named) ++n;
        std::vector<std::string> path = allowsNames ? std::move(row.path) : std::vector<std::string>{};
        std::string label = allowsNames || !named ? std::move(row.label) : anonymousLabel(row.kind, n);
        std::optional<std::string> rowMarks;
        if (auto found = marks.find(markKey(kind, row.kind, row.markPath)); found != marks.end()) {
            rowMarks = found->second;
        }
        std::optional<std::string> changesUnder;
        if (kind == PlaceTreeKind::changes && !path.empty()) changesUnder = joined(path, "/");
        const double weight = row.weight.here + row.weight.away;
        tree.rows.emplace_back(row.kind, std::move(label), std::move(path), row.depth, named, rounded(row.weight.here),
                               rounded(row.weight.away), rounded(row.weight.agent), rounded(weight),
                               whole > 0 ? weight / whole : 0.0, row.folded, std::move(rowMarks),
                               members(row.members, allowsNames), flagNames(row.flags), std::move(changesUnder));
    }
    summarise(tree);
    if (explain) {
        std::vector<AccessPlaceDecision> decisions;
        const size_t listed = std::min(range.decisions.size(), maxListedDecisions);
        decisions.reserve(listed);
        for (size_t i = 0; i < listed; ++i) decisions.push_back(decisionRecord(range.decisions[i], allowsNames));
        tree.decisions = std::move(decisions);
    }
    return tree;
}

AccessPlaceTree AccessQueries::tree(const DayPlaces::Tree& day, PlaceTreeKind kind, bool allowsNames) {
    const int64_t whole = day.here + day.away;
    AccessPlaceTree tree(std::string(kind.rawValue()), std::string(kind.unit()), "stored", {}, day.here, day.away,
                         day.agent, whole, 0, 0, 0, 0, {}, std::nullopt);
    int64_t n = 0;
    for (const DayPlaces::Place& place : day.places) {
        const std::string rowKind(DayPlaces::Place::kindText(place.kind));
        const bool named = place.isNamed();
        if (named) ++n;
        std::vector<std::string> path = allowsNames ? place.path : std::vector<std::string>{};
        std::string label = allowsNames || !named ? place.label : anonymousLabel(rowKind, n);
        std::optional<std::string> changesUnder;
        if (kind == PlaceTreeKind::changes && !path.empty()) changesUnder = joined(path, "/");
        tree.rows.emplace_back(rowKind, std::move(label), std::move(path), static_cast<int64_t>(place.path.size()),
                               named, place.here, place.away, place.agent, place.total(),
                               whole >= 1 ? static_cast<double>(place.total()) / static_cast<double>(whole) : 0.0,
                               place.folded, place.marks.empty() ? std::nullopt : std::optional<std::string>(place.marks),
                               members(place.members, allowsNames), flagNames(place.flags), std::move(changesUnder));
    }
    // The stored tree's first Other and Background places, as the record itself finds them.
    if (std::optional<DayPlaces::Place> other = day.other()) {
        tree.otherPlaces = other->folded;
        tree.otherTotal = other->total();
    }
    if (std::optional<DayPlaces::Place> background = day.background()) tree.backgroundTotal = background->total();
    for (const AccessPlaceRow& row : tree.rows) tree.namedCount += row.named ? 1 : 0;
    return tree;
}

std::optional<std::vector<AccessPlaceMember>> AccessQueries::members(
    const std::vector<RolledPlaces::Row::Member>& members, bool allowsNames) {
    if (members.empty()) return std::nullopt;
    std::vector<AccessPlaceMember> result;
    result.reserve(members.size());
    for (size_t k = 0; k < members.size(); ++k) {
        const RolledPlaces::Row::Member& member = members[k];
        result.emplace_back(allowsNames ? member.label : "child " + std::to_string(k + 1), rounded(member.weight.here),
                            rounded(member.weight.away), rounded(member.weight.agent),
                            rounded(member.weight.here + member.weight.away), member.share);
    }
    return result;
}

std::optional<std::vector<AccessPlaceMember>> AccessQueries::members(
    const std::vector<DayPlaces::Place::Member>& members, bool allowsNames) {
    if (members.empty()) return std::nullopt;
    int64_t sum = 0;
    for (const DayPlaces::Place::Member& member : members) sum += member.total();
    std::vector<AccessPlaceMember> result;
    result.reserve(members.size());
    for (size_t k = 0; k < members.size(); ++k) {
        const DayPlaces::Place::Member& member = members[k];
        result.emplace_back(allowsNames ? member.label : "child " + std::to_string(k + 1), member.here, member.away,
                            member.agent, member.total(),
                            sum >= 1 ? static_cast<double>(member.total()) / static_cast<double>(sum) : 0.0);
    }
    return result;
}

std::vector<std::string> AccessQueries::placeNotes(const std::vector<AccessPlaceTree>& trees, bool single) {
    std::vector<std::string> notes;
    notes.push_back(std::string("A place is a fact, not an interpretation: a folder, a file, an app, a site, an agent "
                                "working directory. Rows come from one adaptive rollup — a node is shown at ≥ ") +
                    "4" + " % of the range, descended into when one child holds ≥ " + "80" +
                    " % of it, and folded otherwise.");
    notes.push_back(
        "The shares across a nonempty tree sum to 1. `other` is what was too small to name. Retained names cannot be "
        "recovered; narrower raw ranges may offer detail. `background` is away weight with no agent near it — sync, "
        "updaters, indexers — and is never named.");
    for (const AccessPlaceTree& tree : trees) {
        if (tree.source != "stored") continue;
        notes.push_back(std::string("At least one tree was merged from stored day records rather than rolled over raw rows: ") +
                        "outside the raw window (" + "14" + " days by default) only the places each day already " +
                        "showed survive, so granularity cannot get finer than it was on the day. In a merged tree " +
                        "`other_places` counts what this rollup folded, not how many places each day folded — that " +
                        "number is in each day's own morrowlake_day_lanes and nowhere else.");
        break;
    }
    notes.push_back(
        "For file drilldown use a changes row’s changes_under as morrowlake_changes.under. Display labels may be "
        "shortened or decorated and are not query identifiers; the prefix includes all descendants, including "
        "folded/background activity. It matches the paths rows were recorded under: a place that counts a linked git "
        "worktree as its repository, or a folder whose generated name (a run id) was left out, also holds rows "
        "recorded under those other paths, which the prefix does not reach — so a drilldown can add up to less than "
        "the place's total.");
    if (single) notes.push_back("`marks` is 96 characters, one per 15-minute slot from local midnight, each 0…3.");
    return notes;
}

AccessPlacesSpan AccessQueries::placesSpan(const std::optional<std::string>& range,
                                           const std::optional<std::string>& date,
                                           const std::optional<std::string>& from,
                                           const std::optional<std::string>& to, const std::string& today,
                                           const Calendar& calendar) {
    auto given = [](const std::optional<std::string>& text) { return text && !text->empty(); };
    // Present means checked, even empty, as for date.
    if (!from && !to) {
        const AccessPlaceRange named = AccessPlaceRange::parse(range);
        // Present means checked, even empty: an empty date is no way to say today.
        const std::string day = date ? AccessDayKey::validate(*date, "date", calendar) : today;
        std::optional<std::pair<std::string, std::string>> days = named.days(day, calendar);
        if (!days) {
            throw AccessError::badArgument("Could not resolve " + std::string(named.rawValue()) + " around " + day +
                                           " into a range of days.");
        }
        return AccessPlacesSpan{std::move(days->first), std::move(days->second), std::string(named.rawValue())};
    }
    if (given(range) || given(date)) throw AccessError::badArgument("Pass either from/to or range/date, not both.");
    std::string last = to ? AccessDayKey::validate(*to, "to", calendar) : today;
    std::string first = from ? AccessDayKey::validate(*from, "from", calendar) : last;
    if (last < first) throw AccessError::badArgument("from (" + first + ") is after to (" + last + ").");
    const int64_t days = static_cast<int64_t>(LocalDay::dayCount(first, last, calendar).value_or(0)) + 1;
    if (days > AccessSchema::maxPlacesRangeDays) {
        throw AccessError::badArgument("That range covers " + std::to_string(days) + " days; places rolls up at most " +
                                       std::to_string(AccessSchema::maxPlacesRangeDays) + " at once.");
    }
    std::string label = first == last ? "day" : "custom";
    return AccessPlacesSpan{std::move(first), std::move(last), std::move(label)};
}

PlacesLoader AccessQueries::placesLoader() const {
    // Every store counts days in the facade's calendar: the loader refuses a mix. Finished days
    // come from their current records, else from what was derived of them once, so that a
    // range of heavy days answers at once; today folds forward.
    DayPlacesBuilder::Services services;
    services.today = today_;
    return PlacesLoader(std::make_shared<EventStore>(database_, clock_, calendar_),
                        std::make_shared<ChangeStore>(database_, calendar_),
                        std::make_shared<AgentWorkStore>(database_, calendar_),
                        std::make_shared<DayPlacesStore>(database_, clock_), clock_, calendar_,
                        PlaceRollup::Configuration::standard, availableRoots_, std::move(services),
                        PlacesLoader::Mixing::currentRecords, derived_);
}

AccessPlacesResponse AccessQueries::places(const std::optional<std::string>& range,
                                           const std::optional<std::string>& date,
                                           const std::optional<std::string>& from,
                                           const std::optional<std::string>& to,
                                           const std::optional<std::string>& tree, bool explain) const {
    const ExternalAccessSettings consent = gate();
    const std::string today = LocalDay::dayKey(clock_->now(), calendar_);
    AccessPlacesSpan span = placesSpan(range, date, from, to, today, calendar_);
    const bool single = span.from == span.to;
    const std::vector<PlaceTreeKind> kinds = treeKinds(tree);

    PlacesLoader loader = placesLoader();
    std::map<std::string, std::string> dayMarks;
    if (single) {
        if (std::optional<DayPlaces> day = loader.day(span.from)) dayMarks = marks(*day, kinds);
    }
    const bool allowsNames = consent.allows(AccessScope::places);
    std::vector<AccessPlaceTree> trees;
    trees.reserve(kinds.size());
    bool cut = false;
    for (const PlacesRange& rolled : loader.ranges(kinds, span.from, span.to)) {
        cut = cut || (explain && rolled.decisions.size() > maxListedDecisions);
        trees.push_back(AccessQueries::tree(rolled, dayMarks, explain, allowsNames));
    }

    std::vector<std::string> notes = placeNotes(trees, single);
    if (cut) notes.push_back(listedDecisionsNote);
    if (!allowsNames) notes.push_back(withheldNamesNote);
    const int64_t days = static_cast<int64_t>(LocalDay::dayCount(span.from, span.to, calendar_).value_or(0)) + 1;
    return AccessPlacesResponse(AccessSchema::version, std::move(span.label), std::move(span.from), std::move(span.to),
                                days, std::move(trees), std::move(notes), omitted(consent, {AccessScope::places}));
}

}  // namespace morrowlake
