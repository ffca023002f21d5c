#include "CLI/Commands/PlacesFormat.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "CLI/CLIFormat.hpp"
#include "Core/Places/PlaceRollup.hpp"

namespace morrowlake {

namespace {

using Path = RolledPlaces::Path;
using Kind = RolledPlaces::Row::Kind;

std::string percent(double value, const char* format) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string spaces(int count) { return std::string(static_cast<size_t>(std::max(count, 0)), ' '); }

// UTF-8 keeps the order of Unicode scalars under byte comparison.
std::string sortKey(const RolledPlaces::Row& row) {
    std::string key;
    for (size_t i = 0; i < row.path.size(); ++i) {
        if (i > 0) key += "\x1F";
        key += row.path[i];
    }
    if (row.kind == Kind::nodeOther) {
        if (!row.path.empty()) key += "\x1F";
        key += "\xF4\x8F\xBF\xBE";  // U+10FFFE, after every real component
    }
    return key;
}

Path prefix(const Path& path, size_t length) {
    return Path(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(std::min(length, path.size())));
}

// The width a decision's name is padded to.
size_t nameWidth(int depth) { return static_cast<size_t>(std::max(40 - 2 * depth, 8)); }

std::string outcomeText(const PlaceDecision& decision) {
    switch (decision.outcome.value) {
    case PlaceDecision::Outcome::shown: return "shown";
    case PlaceDecision::Outcome::dominated: return "dominated → descended";
    case PlaceDecision::Outcome::split: return "split";
    case PlaceDecision::Outcome::clustered:
        return "clustered (" + std::to_string(decision.clusterChildren) + " children, largest " +
               std::to_string(static_cast<long long>(std::round(decision.clusterLargestShare * 100))) + " %)";
    case PlaceDecision::Outcome::folded: return "folded";
    case PlaceDecision::Outcome::kept: return "shown (kept — hysteresis)";
    case PlaceDecision::Outcome::trimmed: return "trimmed (maxRows)";
    case PlaceDecision::Outcome::budget:
        return "budget " + std::to_string(decision.budget) + " of " + std::to_string(decision.budgetOf);
    }
    return "";
}

}  // namespace

std::vector<std::string> PlacesFormat::tree(const RolledPlaces& places, bool dim) {
    std::vector<const RolledPlaces::Row*> rows;
    std::set<Path> rowPaths;
    for (const RolledPlaces::Row& row : places.rows) {
        if (row.isNamed()) rows.push_back(&row);
        if (row.kind == Kind::place || row.kind == Kind::cluster) rowPaths.insert(row.path);
    }
    std::vector<std::pair<std::string, const RolledPlaces::Row*>> sorted;
    sorted.reserve(rows.size());
    for (const RolledPlaces::Row* row : rows) sorted.emplace_back(sortKey(*row), row);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<std::string> lines;
    std::set<Path> printed;
    std::set<Path> annotated;
    for (const auto& [key, row] : sorted) {
        const int length = static_cast<int>(row->path.size());
        const int start = std::min(row->boundary, length > 0 ? length - 1 : 0);
        const int end = row->kind == Kind::nodeOther ? length + 1 : length;
        const Path anchor = prefix(row->path, static_cast<size_t>(std::max(start + 1, 0)));
        auto annotation = [&](const Path& shown) -> std::string {
            if (start < 1 || shown != anchor || annotated.count(anchor) > 0) return "";
            annotated.insert(anchor);
            std::string text = "  (" + PlaceRollup::label(anchor, places.kind) + ")";
            return dim ? "\x1B[2m" + text + "\x1B[0m" : text;
        };
        for (int k = start + 1; k <= end - 1; ++k) {
            const Path ancestor = prefix(row->path, static_cast<size_t>(k));
            if (printed.count(ancestor) > 0 || rowPaths.count(ancestor) > 0) continue;
            printed.insert(ancestor);
            lines.push_back(spaces(2 * (k - start)) + (ancestor.empty() ? std::string() : ancestor.back()) +
                            annotation(ancestor));
        }
        if (row->kind != Kind::nodeOther) printed.insert(row->path);
        lines.push_back(spaces(2 * std::max(end - start, 1)) + leaf(*row) + "  " + numbers(*row, places) +
                        annotation(anchor));
        if (row->kind == Kind::cluster) {
            const std::string indent = spaces(2 * (end - start + 1));
            for (const RolledPlaces::Row::Member& member : row->members) {
                lines.push_back(indent + "· " + member.label + "  " + percent(member.share * 100, "%5.1f%%") + "  " +
                                amount(member.weight.here + member.weight.away, places.kind));
            }
            const int members = static_cast<int>(row->members.size());
            if (row->foldedCount > members) {
                lines.push_back(indent + "· … and " + std::to_string(row->foldedCount - members) +
                                " more, counted only");
            }
        }
    }
    for (const RolledPlaces::Row& row : places.rows) {
        if (row.kind == Kind::other || row.kind == Kind::background) {
            lines.push_back(row.label + "  " + numbers(row, places));
        }
    }
    return lines;
}

std::vector<std::string> PlacesFormat::explanation(const std::vector<PlaceDecision>& decisions) {
    std::vector<std::string> lines;
    std::vector<const PlaceDecision*> run;
    auto flush = [&] {
        if (run.empty()) return;
        const size_t shown = std::min(run.size(), static_cast<size_t>(shownFoldedDecisions));
        for (size_t i = 0; i < shown; ++i) lines.push_back(line(*run[i]));
        if (run.size() > shown) {
            const int depth = run.front()->depth;
            double rest = 0;
            for (size_t i = shown; i < run.size(); ++i) rest += run[i]->share;
            lines.push_back(spaces(2 * std::max(depth, 1)) +
                            CLIFormat::padded("… and " + std::to_string(run.size() - shown) + " more folded",
                                              nameWidth(depth)) +
                            percent(rest * 100, "%6.1f%%"));
        }
        run.clear();
    };
    for (const PlaceDecision& decision : decisions) {
        const bool folded = decision.outcome == PlaceDecision::Outcome::folded;
        if (folded && (run.empty() || run.front()->depth == decision.depth)) {
            run.push_back(&decision);
            continue;
        }
        flush();
        if (folded) {
            run.push_back(&decision);
        } else {
            lines.push_back(line(decision));
        }
    }
    flush();
    return lines;
}

std::string PlacesFormat::line(const PlaceDecision& decision) {
    const std::string name = decision.path.empty() ? std::string("—") : decision.path.back();
    return spaces(2 * std::max(decision.depth, 1)) + CLIFormat::padded(name, nameWidth(decision.depth)) +
           percent(decision.share * 100, "%6.1f%% ") + outcomeText(decision);
}

std::string PlacesFormat::numbers(const RolledPlaces::Row& row, const RolledPlaces& places) {
    const double total = places.total.here + places.total.away;
    const double own = row.weight.here + row.weight.away;
    std::string text = percent(total > 0 ? own / total * 100 : 0, "%5.1f%%") + "  " + amount(own, places.kind);
    if (row.weight.here > 0 || row.weight.away > 0 || row.weight.agent > 0) {
        std::string split;
        auto part = [&](const char* name, double weight) {
            if (weight <= 0) return;
            if (!split.empty()) split += ", ";
            split += std::string(name) + " " + amount(weight, places.kind);
        };
        part("here", row.weight.here);
        part("away", row.weight.away);
        part("agent", row.weight.agent);
        text += "  (" + split + ")";
    }
    if (row.kind == Kind::nodeOther && row.foldedCount > 0) {
        text += "  +" + std::to_string(row.foldedCount) + " folded";
    }
    return text;
}

std::string PlacesFormat::leaf(const RolledPlaces::Row& row) {
    if (row.kind == Kind::nodeOther) return "· other";
    std::string text = row.path.empty() ? row.label : row.path.back();
    if (row.suffix) text += " · " + *row.suffix;
    return text;
}

std::string PlacesFormat::amount(double weight, PlaceTreeKind kind) {
    const double rounded = std::round(weight);  // halves away from zero
    const int64_t whole = std::isfinite(rounded) ? static_cast<int64_t>(rounded) : 0;
    if (kind == PlaceTreeKind::changes) return std::to_string(whole);
    return duration(whole);
}

std::string PlacesFormat::duration(int64_t seconds) {
    if (seconds < 60) return std::to_string(seconds) + "s";
    if (seconds < 3600) return std::to_string(seconds / 60) + "m";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%lldh%02lldm", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds % 3600) / 60));
    return buffer;
}

}  // namespace morrowlake
