#include "Core/Places/RolledPlaces.hpp"

namespace morrowlake {
namespace {

std::string joined(const RolledPlaces::Path& path, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0) out += separator;
        out += path[i];
    }
    return out;
}

}  // namespace

std::string RolledPlaces::Row::Member::id() const { return joined(path, "/"); }

std::string_view RolledPlaces::Row::caseName(Kind kind) {
    switch (kind) {
        case Kind::place: return "place";
        case Kind::nodeOther: return "nodeOther";
        case Kind::cluster: return "cluster";
        case Kind::other: return "other";
        case Kind::background: return "background";
    }
    return "place";
}

std::string RolledPlaces::Row::id() const {
    std::string out(caseName(kind));
    out += '|';
    out += path.empty() ? label : joined(path, "\x1f");
    return out;
}

RolledPlaces::PathSet RolledPlaces::shownPaths() const {
    PathSet paths;
    for (const Row& row : rows) {
        if (row.kind == Row::Kind::place || row.kind == Row::Kind::cluster) paths.insert(row.path);
    }
    return paths;
}

std::vector<RolledPlaces::Row> RolledPlaces::namedRows() const {
    std::vector<Row> named;
    for (const Row& row : rows) {
        if (row.isNamed()) named.push_back(row);
    }
    return named;
}

std::optional<RolledPlaces::Row> RolledPlaces::row(Row::Kind kind) const {
    for (const Row& candidate : rows) {
        if (candidate.kind == kind) return candidate;
    }
    return std::nullopt;
}

double RolledPlaces::share(const Row& row) const {
    double whole = total.here + total.away;
    if (!(whole > 0)) return 0;
    return (row.weight.here + row.weight.away) / whole;
}

}  // namespace morrowlake
