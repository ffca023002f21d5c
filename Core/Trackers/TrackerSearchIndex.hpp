#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Activity/TrackerEntry.hpp"

namespace morrowlake {

// Finds candidate entries for a typed query, ignoring case and diacritics, "Wi-Fi" as "wifi".
// Every query word must be a substring of an entry's text (10 points) or, from three
// characters on, one edit from one of its words (1 point). Entries are folded once, here.
class TrackerSearchIndex {
public:
    // A word as the characters the user perceives (grapheme clusters).
    using Characters = std::vector<std::string>;

    static constexpr std::size_t cancellationStride = 128;
    static constexpr int substringScore = 10;
    static constexpr int nearScore = 1;
    static constexpr std::size_t shortestNearWord = 3;

    // `isCancelled` is asked before entries 0, 128, 256, …; true leaves the index empty.
    explicit TrackerSearchIndex(const std::vector<TrackerEntry>& entries,
                                const std::function<bool()>& isCancelled = {});

    // Best score first, then label, then kind and value. A query without words gives every
    // entry in index order. `isCancelled` is asked as above; true gives nothing.
    std::vector<TrackerEntry> search(std::string_view query, const std::function<bool()>& isCancelled = {}) const;

    std::size_t size() const { return items_.size(); }

    // Case- and diacritic-folded, every "wi-fi" made "wifi".
    static std::string fold(std::string_view text);
    // The runs of letters, marks and digits of a text, in order.
    static std::vector<std::string> words(std::string_view text);
    static Characters characters(std::string_view word);
    // At most one insertion, deletion, substitution or swap of neighbours apart.
    static bool isNear(const Characters& a, const Characters& b);

private:
    struct Item {
        TrackerEntry entry;
        std::string text;  // label, value, kind title and kind raw value, folded
        std::vector<Characters> tokens;
        std::string id;  // the last sort key, made once
    };
    std::vector<Item> items_;
};

}  // namespace morrowlake
