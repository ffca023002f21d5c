// PlacesGridModel::build and its steps: columns, the roll-up of each tree over the period, the
// spreading of every day's weight over rows and columns, and the grading of cells.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "Core/Calendar/IntensityRamp.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Places/PlacesLoader.hpp"
#include "Core/Presentation/DayLanesBuilder.hpp"
#include "Core/Presentation/PlacesGridModel.hpp"

namespace morrowlake {
namespace {

using Path = RolledPlaces::Path;
using RolledRow = RolledPlaces::Row;
using RowKind = RolledRow::Kind;
using Cell = PlacesGridModel::Cell;
using Column = PlacesGridModel::Column;
using Outcome = PlaceDecision::Outcome;

const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr char kUnitSeparator = '\x1f';

// Nearest whole number, halves away from zero.
int64_t nearest(double value) { return std::isfinite(value) ? static_cast<int64_t>(std::llround(value)) : 0; }

struct Sum {
    double here = 0;
    double away = 0;
    double agent = 0;

    void add(double h, double a, double g) {
        here += h;
        away += a;
        agent += g;
    }
    double total() const { return here + away; }
};

int64_t minutesOf(const std::map<std::string, int64_t>& minutes, const std::string& key) {
    auto found = minutes.find(key);
    return found == minutes.end() ? 0 : found->second;
}

// The day's tree as the grid reads it: the record's own, or, for an older record that kept
// websites inside attention, the one separated out of it into `separated`.
const DayPlaces::Tree& dayTree(const DayPlaces& record, PlaceTreeKind kind, std::optional<DayPlaces::Tree>& separated) {
    switch (kind.value) {
        case PlaceTreeKind::changes: return record.changes;
        case PlaceTreeKind::attention:
        case PlaceTreeKind::websites: {
            const bool websites = kind == PlaceTreeKind::websites;
            if (record.schema >= 3) return websites ? record.websites : record.attention;
            return separated.emplace(record.separatedAttention(websites));
        }
        case PlaceTreeKind::agents: return record.agents;
    }
    return record.changes;
}

// The rolled rows of one tree with the lookups that place a day's weight on them.
struct RowTables {
    std::vector<RolledRow> rows;
    std::map<Path, int> byPath;
    std::optional<int> otherIndex;
    std::optional<int> backgroundIndex;
    std::map<Path, std::pair<int, int>> memberMap;

    explicit RowTables(std::vector<RolledRow> rolled) : rows(std::move(rolled)) {
        for (int index = 0; index < static_cast<int>(rows.size()); ++index) {
            const RolledRow& row = rows[static_cast<size_t>(index)];
            switch (row.kind) {
                case RowKind::place:
                case RowKind::nodeOther:
                case RowKind::cluster: byPath.try_emplace(row.path, index); break;
                case RowKind::other:
                    if (!otherIndex) otherIndex = index;
                    break;
                case RowKind::background:
                    if (!backgroundIndex) backgroundIndex = index;
                    break;
            }
            if (row.kind != RowKind::cluster) continue;
            for (int member = 0; member < static_cast<int>(row.members.size()); ++member) {
                const Path& path = row.members[static_cast<size_t>(member)].path;
                if (!path.empty()) memberMap[path] = {index, member};
            }
        }
    }

    std::optional<int> find(const Path& path) const {
        auto found = byPath.find(path);
        if (found == byPath.end()) return std::nullopt;
        return found->second;
    }

    // The row of a stored day entry: by its path or the longest prefix of it, else Other.
    std::optional<int> rowIndex(const DayPlaces::Place& entry) const {
        if (entry.kind == RowKind::other) {
            if (auto row = find({PlacesLoader::foldedLeaf})) return row;
            return otherIndex;
        }
        if (entry.kind == RowKind::background) {
            if (auto row = find({PlacesLoader::backgroundLeaf})) return row;
            return backgroundIndex;
        }
        Path candidate = entry.path.empty() ? Path{entry.label} : entry.path;
        if (entry.kind == RowKind::nodeOther) candidate.emplace_back(PlacesLoader::foldedLeaf);
        while (!candidate.empty()) {
            if (auto row = find(candidate)) return row;
            candidate.pop_back();
        }
        return otherIndex;
    }

    // The member of row `row` whose path is the entry's path or a prefix of it.
    std::optional<int> memberIndex(const Path& path, int row) const {
        if (memberMap.empty() || path.empty()) return std::nullopt;
        Path candidate = path;
        while (!candidate.empty()) {
            auto found = memberMap.find(candidate);
            if (found != memberMap.end() && found->second.first == row) return found->second.second;
            candidate.pop_back();
        }
        return std::nullopt;
    }
};

struct Spread {
    std::vector<std::vector<Sum>> rowWeights;                  // [row][column]
    std::vector<std::vector<std::vector<Sum>>> memberWeights;  // [row][member][column]
    std::vector<std::vector<std::pair<std::string, int64_t>>> bestDay;  // [row][column]

    Spread(const RowTables& tables, size_t columns)
        : rowWeights(tables.rows.size(), std::vector<Sum>(columns)),
          memberWeights(tables.rows.size()),
          bestDay(tables.rows.size(), std::vector<std::pair<std::string, int64_t>>(columns)) {
        for (size_t row = 0; row < tables.rows.size(); ++row)
            memberWeights[row].assign(tables.rows[row].members.size(), std::vector<Sum>(columns));
    }

    void add(int row, std::optional<int> member, size_t column, double here, double away, double agent) {
        rowWeights[static_cast<size_t>(row)][column].add(here, away, agent);
        if (member) memberWeights[static_cast<size_t>(row)][static_cast<size_t>(*member)][column].add(here, away, agent);
    }

    void offerDay(int row, size_t column, const std::string& dayKey, int64_t amount) {
        auto& best = bestDay[static_cast<size_t>(row)][column];
        if (amount > best.second) best = {dayKey, amount};
    }
};

// A day's stored rows, each on the row its path names.
void spreadStored(const DayPlaces::Tree& tree, const RowTables& tables, size_t column, const std::string& dayKey,
                  Spread& spread) {
    for (const DayPlaces::Place& entry : tree.places) {
        if (entry.here + entry.away <= 0) continue;
        std::optional<int> row = tables.rowIndex(entry);
        if (!row) continue;
        std::optional<int> member = tables.memberIndex(entry.path, *row);
        spread.add(*row, member, column, static_cast<double>(entry.here), static_cast<double>(entry.away),
                   static_cast<double>(entry.agent));
        spread.offerDay(*row, column, dayKey, entry.here + entry.away);
    }
}

// The period's rows laid over the period tree, so a day's unrolled tree is walked once beside
// it: each node finds its row, member and the walk's verdict by one lookup per level.
struct RowTrie {
    std::map<std::string, RowTrie> children;
    std::optional<int> row;                     // the first place, node-other or cluster row here
    std::optional<std::pair<int, int>> member;  // (row, member) of a cluster member here
    bool split = false;                         // the walk split this node
    bool opened = false;                        // the walk opened this node (it passed)

    RowTrie& at(const Path& path) {
        RowTrie* node = this;
        for (const std::string& part : path) node = &node->children[part];
        return *node;
    }

    static RowTrie make(const RowTables& tables, const std::vector<PlaceDecision>& decisions) {
        RowTrie trie;
        for (const auto& [path, index] : tables.byPath) trie.at(path).row = index;
        for (const auto& [path, entry] : tables.memberMap) trie.at(path).member = entry;
        for (const PlaceDecision& decision : decisions) {
            if (decision.outcome == Outcome::split) trie.at(decision.path).split = true;
            if (decision.outcome != Outcome::folded && decision.outcome != Outcome::budget &&
                decision.outcome != Outcome::trimmed)
                trie.at(decision.path).opened = true;
        }
        return trie;
    }
};

// Where the weight of the node being walked goes. The deepest row on the path holds it, unless
// that row is what a split node kept beside its passing children and the path runs through one
// of them: the walk counted that weight under the child, and no row of the child kept it, so
// it is in Other.
struct Holder {
    std::optional<int> row;
    bool remainder = false;  // the row is a split node's remainder
    size_t depth = 0;        // of the row's path
    bool passedOver = false;
    std::vector<std::pair<int, int>> members;  // member hits along the path, outermost first
};

struct RawSpread {
    const RowTables& tables;
    Spread& spread;
    size_t column;
    std::map<int, double> amounts;
    PlacesGridModel::Walks::Walk* record = nullptr;  // what the walk adds, to be taken again

    void walk(const PlaceTree::Node& node, const RowTrie* trie, size_t depth, Holder holder) {
        if (trie != nullptr) {
            if (trie->row) {
                holder.row = trie->row;
                holder.remainder = tables.rows[static_cast<size_t>(*trie->row)].kind != RowKind::cluster && trie->split;
                holder.depth = depth;
                holder.passedOver = false;
            } else if (holder.row && holder.remainder && depth == holder.depth + 1) {
                holder.passedOver = trie->opened;
            }
            if (trie->member) holder.members.push_back(*trie->member);
        }
        add(node.own, holder);
        for (const auto& [name, child] : node.children) {
            const RowTrie* next = nullptr;
            if (trie != nullptr) {
                auto found = trie->children.find(name);
                if (found != trie->children.end()) next = &found->second;
            }
            walk(child, next, depth + 1, holder);
        }
    }

    void add(const PlaceWeight& weight, const Holder& holder) {
        if (weight.isZero()) return;
        const PlaceWeight named = weight.named();
        if (named.here + named.away > 0) {
            std::optional<int> row = holder.row && !holder.passedOver ? holder.row : tables.otherIndex;
            if (row) {
                std::optional<int> member;
                for (auto hit = holder.members.rbegin(); hit != holder.members.rend(); ++hit) {
                    if (hit->first == *row) {
                        member = hit->second;
                        break;
                    }
                }
                spread.add(*row, member, column, named.here, named.away, named.agent);
                if (record) record->adds.push_back({*row, member.value_or(-1), named.here, named.away, named.agent});
                amounts[*row] += named.here + named.away;
            }
        }
        const double background = weight.background();
        if (background > 0 && tables.backgroundIndex) {
            spread.add(*tables.backgroundIndex, std::nullopt, column, 0, background, 0);
            if (record) record->adds.push_back({*tables.backgroundIndex, -1, 0, background, 0});
            amounts[*tables.backgroundIndex] += background;
        }
    }
};

// A day's unrolled tree: each node's named weight on the row that holds it, the rest on Background.
// `record`, when given, is cleared and keeps what the walk laid down.
void spreadRaw(const PlaceTree& tree, const RowTables& tables, const RowTrie& trie, size_t column,
               const std::string& dayKey, Spread& spread, PlacesGridModel::Walks::Walk* record = nullptr) {
    if (record) {
        record->adds.clear();
        record->offers.clear();
    }
    RawSpread walker{tables, spread, column, {}, record};
    walker.walk(tree.root(), &trie, 0, Holder{});
    for (const auto& [row, amount] : walker.amounts) {
        spread.offerDay(row, column, dayKey, nearest(amount));
        if (record) record->offers.emplace_back(row, nearest(amount));
    }
    if (record) record->adds.shrink_to_fit();
}

// A kept walk laid down again, in its order.
void spreadWalk(const PlacesGridModel::Walks::Walk& walk, size_t column, const std::string& dayKey, Spread& spread) {
    for (const PlacesGridModel::Walks::Add& add : walk.adds)
        spread.add(add.row, add.member < 0 ? std::nullopt : std::optional<int>(add.member), column, add.here, add.away,
                   add.agent);
    for (const auto& [row, amount] : walk.offers) spread.offerDay(row, column, dayKey, amount);
}

void appendPart(std::string& text, const std::string& part) {
    text += std::to_string(part.size());
    text += ':';
    text += part;
}

void appendPath(std::string& text, char tag, const Path& path) {
    text += tag;
    text += std::to_string(path.size());
    text += '/';
    for (const std::string& part : path) appendPart(text, part);
}

// Everything a walk's placing reads of the rows and the roll-up's verdicts, as one text: two
// builds with the same text place every node of a tree alike.
std::string walkLayout(const RowTables& tables, const std::vector<PlaceDecision>& decisions) {
    std::string text;
    for (const auto& [path, index] : tables.byPath) {
        appendPath(text, 'r', path);
        text += std::to_string(index);
        text += tables.rows[static_cast<size_t>(index)].kind == RowKind::cluster ? 'c' : 'p';
    }
    for (const auto& [path, entry] : tables.memberMap) {
        appendPath(text, 'm', path);
        text += std::to_string(entry.first) + ',' + std::to_string(entry.second);
    }
    text += 'o' + (tables.otherIndex ? std::to_string(*tables.otherIndex) : "-");
    text += 'g' + (tables.backgroundIndex ? std::to_string(*tables.backgroundIndex) : "-");
    for (const PlaceDecision& decision : decisions) {
        const bool split = decision.outcome == Outcome::split;
        const bool opened = decision.outcome != Outcome::folded && decision.outcome != Outcome::budget &&
                            decision.outcome != Outcome::trimmed;
        appendPath(text, split ? (opened ? 'S' : 's') : (opened ? 'O' : 'x'), decision.path);
    }
    return text;
}

std::optional<int> level(int64_t total, int64_t peak) {
    if (total < 1 || peak < 1) return std::nullopt;
    return IntensityRamp::step(static_cast<double>(total), static_cast<double>(peak));
}

Cell cellOf(const std::string& rowID, const Column& column, int index, const Sum& weight, int64_t peak) {
    Cell cell;
    cell.rowID = rowID;
    cell.columnKey = column.key;
    cell.column = index;
    cell.level = level(nearest(weight.total()), peak);
    cell.here = nearest(weight.here);
    cell.away = nearest(weight.away);
    cell.agent = nearest(weight.agent);
    return cell;
}

std::vector<PlacesGridModel::Member> membersOf(const RolledRow& row, const std::string& rowID, PlaceTreeKind tree,
                                               const std::vector<Column>& columns,
                                               const std::vector<std::vector<Sum>>& weights, int64_t peak) {
    std::vector<PlacesGridModel::Member> members;
    if (row.kind != RowKind::cluster || row.members.empty() || row.members.size() != weights.size()) return members;
    for (size_t index = 0; index < row.members.size(); ++index) {
        const RolledRow::Member& source = row.members[index];
        PlacesGridModel::Member member;
        member.id = rowID + kUnitSeparator + source.label;
        member.label = source.label;
        member.kind = PlaceAppearance::memberKind(source.label, tree);
        member.here = nearest(source.weight.here);
        member.away = nearest(source.weight.away);
        for (size_t column = 0; column < columns.size(); ++column)
            member.cells.push_back(cellOf(member.id, columns[column], static_cast<int>(column), weights[index][column], peak));
        members.push_back(std::move(member));
    }
    return members;
}

struct GroupInputs {
    const RangeNavigation& range;
    const std::vector<std::string>& dayKeys;
    const std::vector<Column>& columns;
    const PlacesGridModel::DayRecords& places;
    const std::map<std::string, const DayPlacesBuilder::Trees*>& dayTrees;
    const std::vector<std::string>& roots;
    const PlaceRollup::Configuration& configuration;
    const Locale& locale;
    PlacesGridModel::Walks* walks;
};

// One tree kind over the period: totals, the roll-up, the spread and the graded rows.
std::pair<PlacesGridModel::Group, RolledPlaces::PathSet> group(PlaceTreeKind kind, const GroupInputs& in,
                                                                const PlaceTree* raw,
                                                                const RolledPlaces::PathSet& previous) {
    PlacesGridModel::Group result;
    result.kind = kind;
    if (kind == PlaceTreeKind::agents) {
        int64_t coverage = 0;
        for (const std::string& key : in.dayKeys) {
            auto record = in.places.find(key);
            if (record == in.places.end()) continue;
            const DayPlaces::Totals& totals = record->second->totals;
            coverage += totals.agentCoverageSeconds >= 1 ? totals.agentCoverageSeconds : totals.agentSeconds;
        }
        result.coverage = coverage;
    }

    Sum sums;
    PlaceTree merged(kind);
    for (const std::string& key : in.dayKeys) {
        auto record = in.places.find(key);
        if (record == in.places.end()) continue;
        std::optional<DayPlaces::Tree> separated;
        const DayPlaces::Tree& tree = dayTree(*record->second, kind, separated);
        sums.add(static_cast<double>(tree.here), static_cast<double>(tree.away), static_cast<double>(tree.agent));
        if (raw == nullptr) PlacesLoader::merge(tree, merged);
    }
    const PlaceTree& period = raw != nullptr ? *raw : merged;
    const PlaceWeight& whole = period.root().subtree;
    if (whole.here == 0 && whole.away == 0 && whole.agent == 0 && period.root().children.empty()) return {result, {}};

    std::optional<RowTables> tables;
    std::optional<RowTrie> trie;
    RolledPlaces rolled;
    PlacesGridModel::Walks::Kind* kept = nullptr;
    bool sameLayout = false;
    if (raw != nullptr) {
        // The days the period's tree merged, each by its tree's revision; none where one has none.
        std::optional<std::vector<std::pair<std::string, int64_t>>> from;
        if (in.walks != nullptr) {
            kept = &in.walks->kinds[kind.value];
            from.emplace();
            for (const std::string& key : in.dayKeys) {
                if (in.places.count(key) == 0) continue;
                auto trees = in.dayTrees.find(key);
                auto revision = in.walks->revisions.find({key, kind.value});
                if (trees == in.dayTrees.end() || trees->second == nullptr || revision == in.walks->revisions.end()) {
                    from.reset();
                    break;
                }
                from->emplace_back(key, revision->second);
            }
        }
        const bool sameRollup = from && kept->rollup && kept->rolledFrom == *from && kept->rolledPrevious == previous &&
                                kept->rolledConfiguration == in.configuration && kept->rolledLocale == in.locale;
        PlaceRollup::Explanation explanation =
            sameRollup ? *kept->rollup : PlaceRollup::walk(period, in.configuration, previous, in.locale);
        if (sameRollup) {
            ++in.walks->rolled;
        } else if (from) {
            kept->rollup = explanation;
            kept->rolledFrom = std::move(*from);
            kept->rolledPrevious = previous;
            kept->rolledConfiguration = in.configuration;
            kept->rolledLocale = in.locale;
        } else if (kept) {
            kept->rollup.reset();
        }
        rolled = std::move(explanation.places);
        tables.emplace(rolled.rows);
        trie = RowTrie::make(*tables, explanation.decisions);
        // A roll-up taken again lays out the rows its walks were laid over: whenever a roll-up
        // is kept, the layout beside it was worked out from it.
        if (kept && sameRollup) {
            sameLayout = true;
        } else if (kept) {
            std::string layout = walkLayout(*tables, explanation.decisions);
            sameLayout = kept->layout == layout;
            if (!sameLayout) {
                kept->days.clear();
                kept->layout = std::move(layout);
            }
        }
    } else {
        rolled = PlaceRollup::roll(period, in.configuration, previous, in.locale);
        tables.emplace(rolled.rows);
    }
    if (rolled.rows.empty()) return {result, {}};

    Spread spread(*tables, in.columns.size());
    std::set<std::string> walked;
    for (size_t column = 0; column < in.columns.size(); ++column) {
        for (const std::string& key : in.columns[column].dayKeys) {
            auto record = in.places.find(key);
            if (record == in.places.end()) continue;
            auto trees = raw != nullptr ? in.dayTrees.find(key) : in.dayTrees.end();
            if (trees != in.dayTrees.end() && trees->second != nullptr) {
                const int64_t* revision = nullptr;
                if (kept) {
                    auto named = in.walks->revisions.find({key, kind.value});
                    if (named != in.walks->revisions.end()) revision = &named->second;
                }
                if (revision) {
                    walked.insert(key);
                    auto [walk, fresh] = kept->days.try_emplace(key);
                    if (!fresh && sameLayout && walk->second.revision == *revision) {
                        spreadWalk(walk->second, column, key, spread);
                        ++in.walks->taken;
                        continue;
                    }
                    walk->second.revision = *revision;
                    spreadRaw((*trees->second)[kind], *tables, *trie, column, key, spread, &walk->second);
                    continue;
                }
                spreadRaw((*trees->second)[kind], *tables, *trie, column, key, spread);
            } else {
                std::optional<DayPlaces::Tree> separated;
                spreadStored(dayTree(*record->second, kind, separated), *tables, column, key, spread);
            }
        }
    }
    if (kept) std::erase_if(kept->days, [&](const auto& day) { return walked.count(day.first) == 0; });

    // Bursts and bulk copies are graded against their own peak, so they do not flatten the rest.
    auto noisy = [](const RolledRow& row) { return row.flags.isFlood(); };
    double groupPeak = 0;
    for (size_t row = 0; row < tables->rows.size(); ++row) {
        if (noisy(tables->rows[row])) continue;
        for (const Sum& weight : spread.rowWeights[row]) groupPeak = std::max(groupPeak, weight.total());
    }
    for (size_t index = 0; index < tables->rows.size(); ++index) {
        const RolledRow& source = tables->rows[index];
        if (!(source.weight.here + source.weight.away > 0)) continue;
        PlacesGridModel::Row row;
        row.id = PlacesGridModel::rowID(kind, source);
        row.group = kind;
        double peak = groupPeak;
        if (noisy(source) || !(groupPeak > 0)) {
            peak = 0;
            for (const Sum& weight : spread.rowWeights[index]) peak = std::max(peak, weight.total());
        }
        const int64_t wholePeak = nearest(peak);
        for (size_t column = 0; column < in.columns.size(); ++column) {
            const Column& shown = in.columns[column];
            Cell cell = cellOf(row.id, shown, static_cast<int>(column), spread.rowWeights[index][column], wholePeak);
            if (cell.level) {
                const std::string& best = spread.bestDay[index][column].first;
                if (shown.granularity == RangeGranularity::day) {
                    cell.dayKey = shown.key;
                } else if (!best.empty()) {
                    cell.dayKey = best;
                } else if (!shown.dayKeys.empty()) {
                    cell.dayKey = shown.dayKeys.front();
                }
                ++row.activeColumns;
            }
            row.cells.push_back(std::move(cell));
        }
        row.header = PlacesGridModel::header(source, kind, rolled.total, in.roots);
        row.sparkline = PlacesGridModel::sparkline(row.cells, 8);
        row.members = membersOf(source, row.id, kind, in.columns, spread.memberWeights[index], wholePeak);
        result.rows.push_back(std::move(row));
    }
    result.here = nearest(sums.here);
    result.away = nearest(sums.away);
    result.agent = nearest(sums.agent);
    return {result, rolled.shownPaths()};
}

}  // namespace

std::vector<Column> PlacesGridModel::dayColumns(const RangeNavigation& range,
                                                const std::map<std::string, int64_t>& minutes,
                                                std::string_view todayKey, const Calendar& calendar) {
    std::vector<Column> columns;
    const std::string first = range.firstDayKey(calendar), last = range.lastDayKey();
    for (const WeekNavigation& week : range.weeks(calendar)) {
        for (size_t position = 0; position < week.dayKeys.size() && position < 7; ++position) {
            const std::string& key = week.dayKeys[position];
            if (key < first || key > last) continue;
            Column column;
            column.key = key;
            column.granularity = RangeGranularity::day;
            column.label = kWeekdays[position];
            column.sublabel = std::to_string(WeekNavigation::dayNumber(key).value_or(0));
            column.activeMinutes = minutesOf(minutes, key);
            column.isCurrent = key == todayKey;
            column.isFuture = todayKey < key;
            column.weekKey = week.weekKey;
            column.startsWeek = position == 0;
            column.dayKeys = {key};
            columns.push_back(std::move(column));
        }
    }
    return columns;
}

std::vector<Column> PlacesGridModel::weekColumns(const RangeNavigation& range,
                                                 const std::map<std::string, int64_t>& minutes,
                                                 std::string_view todayKey, const Calendar& calendar) {
    std::vector<Column> columns;
    const std::string todayWeek = LocalDay::weekKey(todayKey, calendar).value_or("");
    const std::string first = range.firstDayKey(calendar), last = range.lastDayKey();
    std::optional<int> previousMonth;
    for (const WeekNavigation& week : range.weeks(calendar)) {
        if (week.dayKeys.empty()) continue;
        Column column;
        for (const std::string& key : week.dayKeys)
            if (first <= key && key <= last) column.dayKeys.push_back(key);
        const std::string& monday = week.dayKeys.front();
        std::optional<int> month = WeekNavigation::month(monday);
        std::string day = std::to_string(WeekNavigation::dayNumber(monday).value_or(0));
        column.sublabel = month == previousMonth ? day : day + " " + WeekNavigation::monthName(month.value_or(0));
        previousMonth = month;
        column.label = std::to_string(week.weekNumber());
        column.key = week.weekKey;
        column.weekKey = week.weekKey;
        column.granularity = RangeGranularity::week;
        for (const std::string& key : column.dayKeys) column.activeMinutes += minutesOf(minutes, key);
        column.isCurrent = week.weekKey == todayWeek;
        column.isFuture = todayKey < monday;
        column.startsWeek = true;
        columns.push_back(std::move(column));
    }
    return columns;
}

std::vector<Column> PlacesGridModel::broadColumns(const RangeNavigation& range,
                                                  const std::map<std::string, int64_t>& minutes,
                                                  std::string_view todayKey, const Calendar& calendar) {
    std::vector<Column> columns;
    const RangeGranularity unit = range.granularity(calendar);
    for (std::vector<std::string>& days : range.columnDayGroups(calendar)) {
        if (days.empty()) continue;
        const std::string first = days.front();
        Column column;
        column.key = first;
        column.granularity = unit;
        if (unit == RangeGranularity::year) {
            column.label = first.substr(0, 4);
        } else {
            column.label = WeekNavigation::monthName(WeekNavigation::month(first).value_or(0));
            column.sublabel = first.substr(0, 4);
        }
        for (const std::string& key : days) {
            column.activeMinutes += minutesOf(minutes, key);
            if (key == todayKey) column.isCurrent = true;
        }
        column.isFuture = todayKey < first;
        column.weekKey = LocalDay::weekKey(first, calendar).value_or("");
        column.startsWeek = false;
        column.dayKeys = std::move(days);
        columns.push_back(std::move(column));
    }
    return columns;
}

std::string PlacesGridModel::rowID(PlaceTreeKind kind, const RolledPlaces::Row& row) {
    // Only the fields the id reads; the constructor would cut long paths.
    DayPlaces::Place place;
    place.kind = row.kind;
    place.path = row.path;
    place.label = row.label;
    return DayLanesBuilder::rowID(kind, place);
}

DayLanes::Header PlacesGridModel::header(const RolledPlaces::Row& row, PlaceTreeKind tree, const PlaceWeight& total,
                                         const std::vector<std::string>& roots) {
    const PlaceKind placeKind = PlaceAppearance::kind(row, tree);
    const double whole = total.here + total.away;
    const double share = whole > 0 ? (row.weight.here + row.weight.away) / whole : 0;
    std::optional<std::string> absolutePath;
    if (tree == PlaceTreeKind::changes && placeKind.isNamed()) absolutePath = PlaceAppearance::absolutePath(row.path, roots);
    std::vector<DayPlaces::Place::Member> members;
    for (const RolledRow::Member& member : row.members) {
        members.emplace_back(member.label, DayPlacesBuilder::rounded(member.weight.here),
                             DayPlacesBuilder::rounded(member.weight.away), DayPlacesBuilder::rounded(member.weight.agent));
    }
    return DayLanes::Header(row.label, row.suffix, placeKind, row.path, row.kind, nearest(row.weight.here),
                            nearest(row.weight.away), nearest(row.weight.agent), row.foldedCount, share,
                            std::move(absolutePath), std::move(members), row.flags);
}

std::vector<double> PlacesGridModel::sparkline(const std::vector<Cell>& cells, int periods) {
    std::vector<double> values;
    if (cells.empty() || periods < 1) return values;
    const size_t count = cells.size(), buckets = static_cast<size_t>(periods);
    if (count <= buckets) {
        for (const Cell& cell : cells) values.push_back(static_cast<double>(cell.here + cell.away));
    } else {
        values.assign(buckets, 0);
        for (size_t index = 0; index < count; ++index) {
            size_t bucket = std::min(buckets * index / count, buckets - 1);
            values[bucket] += static_cast<double>(cells[index].here + cells[index].away);
        }
    }
    double largest = 1;
    for (double value : values) largest = std::max(largest, value);
    for (double& value : values) value /= largest;
    return values;
}

PlacesGridModel::DayRecords PlacesGridModel::recordsOf(const std::map<std::string, DayPlaces>& places) {
    DayRecords records;
    for (const auto& [key, record] : places) records.emplace_hint(records.end(), key, &record);
    return records;
}

PlacesGridModel::Built PlacesGridModel::build(const RangeNavigation& range,
                                              const std::map<std::string, DayPlaces>& places,
                                              const std::vector<DaySummary>& days,
                                              const std::optional<DayPlacesBuilder::Trees>& trees,
                                              const std::map<std::string, const DayPlacesBuilder::Trees*>& dayTrees,
                                              const ShownPaths& previous, const std::vector<std::string>& roots,
                                              const PlaceRollup::Configuration& configuration, Instant now,
                                              const Calendar& calendar, const Locale& locale, Walks* walks) {
    return buildOver(range, recordsOf(places), days, trees, dayTrees, previous, roots, configuration, now, calendar,
                     locale, walks);
}

PlacesGridModel::Built PlacesGridModel::buildOver(const RangeNavigation& range, const DayRecords& places,
                                                  const std::vector<DaySummary>& days,
                                                  const std::optional<DayPlacesBuilder::Trees>& trees,
                                                  const std::map<std::string, const DayPlacesBuilder::Trees*>& dayTrees,
                                                  const ShownPaths& previous, const std::vector<std::string>& roots,
                                                  const PlaceRollup::Configuration& configuration, Instant now,
                                                  const Calendar& calendar, const Locale& locale, Walks* walks) {
    const std::string today = LocalDay::dayKey(now, calendar);
    std::map<std::string, int64_t> minutes;
    std::set<std::string> withSummary;
    for (const DaySummary& day : days) {
        if (withSummary.insert(day.date).second) minutes[day.date] = day.activeMinutes;
    }
    for (const auto& [key, record] : places) {
        auto found = minutes.find(key);
        if (key == today || found == minutes.end() || found->second == 0)
            minutes[key] = record->totals.activeSeconds / 60;
    }

    std::vector<Column> columns;
    switch (range.granularity(calendar)) {
        case RangeGranularity::day: columns = dayColumns(range, minutes, today, calendar); break;
        case RangeGranularity::week: columns = weekColumns(range, minutes, today, calendar); break;
        case RangeGranularity::month:
        case RangeGranularity::year: columns = broadColumns(range, minutes, today, calendar); break;
    }

    const std::vector<std::string> dayKeys = range.dayKeys(calendar);
    GroupInputs inputs{range, dayKeys, columns, places, dayTrees, roots, configuration, locale, walks};
    if (walks) {
        walks->taken = 0;
        walks->rolled = 0;
        // Walks kept over other trees are of no use to a grid spread from stored rows.
        if (!trees) walks->kinds.clear();
    }
    Built built;
    built.grid.range = range;
    built.grid.title = range.title(calendar);
    static const RolledPlaces::PathSet none;
    for (PlaceTreeKind kind : PlaceTreeKind::allCases()) {
        auto shown = previous.find(kind);
        auto [made, paths] = group(kind, inputs, trees ? &(*trees)[kind] : nullptr,
                                   shown == previous.end() ? none : shown->second);
        built.grid.groups.push_back(std::move(made));
        built.shownPaths[kind] = std::move(paths);
    }
    built.grid.columns = std::move(columns);
    for (const std::string& key : dayKeys)
        if (key <= today && places.count(key) == 0) built.grid.missingDayKeys.push_back(key);
    return built;
}

size_t PlacesGridModel::Walks::approximateBytes() const {
    size_t bytes = sizeof(Walks) + revisions.size() * 96;
    for (const auto& [value, kind] : kinds) {
        bytes += 64 + kind.layout.capacity() + kind.rolledFrom.capacity() * 48;
        if (kind.rollup)
            bytes += kind.rollup->places.rows.capacity() * sizeof(RolledPlaces::Row) +
                     kind.rollup->decisions.capacity() * sizeof(PlaceDecision);
        for (const auto& [key, walk] : kind.days)
            bytes += 96 + key.capacity() + walk.adds.capacity() * sizeof(Add) +
                     walk.offers.capacity() * sizeof(std::pair<int, int64_t>);
    }
    return bytes;
}

}  // namespace morrowlake
