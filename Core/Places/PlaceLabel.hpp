#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Changes/ChangeFlags.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Places/PlaceWeight.hpp"
#include "Core/Places/RolledPlaces.hpp"

namespace morrowlake {

// The wording of a rolled place row: its display name, an optional qualifier and the full
// path text. Everything here is a pure function of its arguments and the locale given.
class PlaceLabel {
public:
    PlaceLabel(std::string name, std::optional<std::string> suffix, std::string full);

    const std::string& name() const { return name_; }
    const std::optional<std::string>& suffix() const { return suffix_; }
    const std::string& full() const { return full_; }

    // The name, then " · " and the suffix when there is one: the stored label of a row.
    std::string text() const;
    // The name leaves out leading path parts.
    bool isShortened() const { return name_ != full_; }

    // "/" for the changes tree, " · " for the others.
    static std::string_view separator(PlaceTreeKind kind);

    // `boundary` leading parts are left out of the name; `total` is the row's here + away.
    static PlaceLabel make(const std::vector<std::string>& path, PlaceTreeKind kind, int boundary,
                           RolledPlaces::Row::Kind rowKind, int64_t folded, ChangeFlags flags, double total,
                           const Locale& locale = Locale::current());
    // "Other" for an empty path; a start outside 1 ..< path length shows the whole path.
    static std::string name(const std::vector<std::string>& path, PlaceTreeKind kind, int from);
    static std::optional<std::string> suffix(RolledPlaces::Row::Kind rowKind, int64_t folded, ChangeFlags flags,
                                             double total, const Locale& locale = Locale::current());
    // "1 place", "1,234 places" in the locale's grouping.
    static std::string places(int64_t count, const Locale& locale = Locale::current());
    // Digits grouped by "," whatever the locale: burst counts read the same everywhere.
    static std::string grouped(int64_t value);
    // The name back out of a stored label whose suffix is known.
    static std::string name(std::string_view label, const std::optional<std::string>& suffix);
    // The first part, "…", and the last max(keeping - 1, 1) parts.
    static std::string elided(std::string_view text, std::string_view separator, int keeping);
    // The text, then ever shorter forms of it, ending with "…" and the last part.
    static std::vector<std::string> elisions(std::string_view text, std::string_view separator);

    friend bool operator==(const PlaceLabel&, const PlaceLabel&) = default;

private:
    std::string name_;
    std::optional<std::string> suffix_;
    std::string full_;
};

}  // namespace morrowlake
