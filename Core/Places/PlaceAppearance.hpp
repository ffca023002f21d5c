#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Changes/ChangeFlags.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Core/Places/PlaceWeight.hpp"
#include "Core/Places/RolledPlaces.hpp"

namespace morrowlake {

// What sort of thing a place row stands for: its icon, whether it opens as a group and
// whether its label names a real thing. Stored and compared as its raw value.
struct PlaceKind {
    enum Value : uint8_t { folder, file, app, site, page, document, agent, cluster, bulk, burst, other, background, hidden, network };

    constexpr PlaceKind() : value(folder) {}
    constexpr PlaceKind(Value value) : value(value) {}

    // Exact, case-sensitive match of a raw value.
    static std::optional<PlaceKind> fromRawValue(std::string_view raw);
    static const std::array<PlaceKind, 14>& allCases();

    std::string_view rawValue() const;
    // The name of the symbol image the place icon draws.
    std::string_view symbol() const;
    // "folder", "copied in bulk", "Wi-Fi network", ...
    std::string_view label() const;
    // A cluster stands for several folders.
    bool isExpandable() const { return value == cluster; }
    // False for the summary kinds: bulk, burst, other, background, hidden.
    bool isNamed() const;

    friend constexpr bool operator==(PlaceKind, PlaceKind) = default;

    Value value;
};

// The kind of a place row from its path, row kind, tree and flags, and the way back from a
// changes-tree path to a folder on disk. Pure functions.
struct PlaceAppearance {
    using RowKind = RolledPlaces::Row::Kind;

    PlaceAppearance() = delete;

    // Row kind before flags before path before tree: the first rule that applies decides.
    static PlaceKind kind(const std::vector<std::string>& path, RowKind rowKind, PlaceTreeKind tree, ChangeFlags flags);
    static PlaceKind kind(const DayPlaces::Place& place, PlaceTreeKind tree);
    static PlaceKind kind(const RolledPlaces::Row& row, PlaceTreeKind tree);
    // One member of a folded or cluster row, known only by its label.
    static PlaceKind memberKind(std::string_view label, PlaceTreeKind tree);
    // The watched root whose display label is the path's first part, normalised, then the
    // rest of the path below it; none without such a root.
    static std::optional<std::string> absolutePath(const std::vector<std::string>& path,
                                                   const std::vector<std::string>& roots);

    // A dot not at the start, then 1 to 12 letters or numbers with at least one letter:
    // main.c and archive.7z are file names, .git, Makefile and build.2 are not.
    static bool looksLikeFile(std::string_view name);
    // Holds ".", no space and no "/", and equals its root-locale lower-case form. The one host
    // test of place rows, also used to split websites out of older attention trees.
    static bool looksLikeHost(std::string_view text);
};

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::PlaceKind> {
    std::size_t operator()(morrowlake::PlaceKind kind) const noexcept {
        return std::hash<std::string_view>{}(kind.rawValue());
    }
};
