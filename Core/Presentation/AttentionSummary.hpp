#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Core/Places/DayPlaces.hpp"
#include "Core/Places/PlaceTree.hpp"

namespace morrowlake {

// Where focused time went in a day or a period: the top applications and websites with
// their shares, and the time hidden by rules or counted to no named application.
struct AttentionSummary {
    static constexpr size_t maxEntries = 5;

    struct Entry {
        std::string name;  // an application, or a website's host
        int64_t seconds = 0;
        double fraction = 0;  // of recordedSeconds, at most 1

        // "42%": the fraction in whole percent, halves away from zero.
        std::string percentage() const;
        // "—" below a second, "45 s" below a minute, else the compact minutes.
        std::string duration() const;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::vector<Entry> apps;
    std::vector<Entry> sites;
    int64_t recordedSeconds = 0;  // hidden time included
    int64_t hiddenSeconds = 0;
    int64_t unnamedSeconds = 0;  // neither hidden nor counted to a named application; never negative

    // From stored day records in any order; records of schema 2 and older kept websites in
    // the attention tree, so their host-like second parts and cluster members count as sites.
    static AttentionSummary build(const std::vector<DayPlaces>& days);
    // From unrolled trees of a day or a period.
    static AttentionSummary build(const PlaceTree& attention, const PlaceTree& websites);

    friend bool operator==(const AttentionSummary&, const AttentionSummary&) = default;

private:
    // Most seconds first, ties by name in code-point order; the first five.
    static std::vector<Entry> ranked(const std::map<std::string, int64_t>& seconds, int64_t total);
};

}  // namespace morrowlake
