#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Changes/ChangeFlags.hpp"
#include "Core/Events/DayFingerprint.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Places/PlaceWeight.hpp"
#include "Core/Places/RolledPlaces.hpp"

namespace morrowlake {

// The user's state during a presence span; stored as its raw value.
struct PresenceState {
    enum Value : uint8_t { active, idle, locked, asleep };

    constexpr PresenceState() : value(idle) {}
    constexpr PresenceState(Value value) : value(value) {}

    static std::optional<PresenceState> fromRawValue(std::string_view raw);
    static const std::array<PresenceState, 4>& allCases();

    std::string_view rawValue() const;
    // "Active", "Idle", "Locked", "Asleep".
    std::string_view displayName() const;
    bool isHere() const { return value == active; }

    friend constexpr bool operator==(PresenceState, PresenceState) = default;

    Value value;
};

// One day's places as stored in day_places.places_json: the four rolled trees with whole
// weights and slot marks, the presence spans, the totals and the fingerprint of the raw rows
// it was built from. Short JSON keys; absent values are left out and read back as defaults.
// Texts are made valid UTF-8 before they are cut, so a record equals its decoded text.
struct DayPlaces {
    static constexpr int64_t currentSchema = 3;
    static constexpr size_t maxEncodedBytes = 8192;
    static constexpr int64_t maxLabelLength = 120;
    static constexpr int64_t maxPathPartLength = 60;
    static constexpr int64_t maxMemberLabelLength = 60;

    struct Place {
        // The roll-up's row kinds, in the same order; stored as "place", "node_other",
        // "cluster", "other", "background".
        using Kind = RolledPlaces::Row::Kind;

        struct Member {
            std::string label;  // "l", at most 60 characters
            int64_t here = 0;   // "h"
            int64_t away = 0;   // "a"
            int64_t agent = 0;  // "g"

            Member() = default;
            Member(std::string_view label, int64_t here, int64_t away, int64_t agent);

            int64_t total() const { return here + away; }

            friend bool operator==(const Member&, const Member&) = default;
        };

        std::string label;              // "l", at most 120 characters
        std::vector<std::string> path;  // "p", each part at most 60 characters
        Kind kind = Kind::place;        // "k"
        int64_t here = 0;               // "h"
        int64_t away = 0;               // "a"
        int64_t agent = 0;              // "g"
        int64_t folded = 0;             // "f"
        std::string marks;              // "m", one digit per 900-second slot
        std::vector<Member> members;    // "mb"
        ChangeFlags flags;              // "fl"
        int64_t boundary = 0;           // "b"

        Place() = default;
        // Texts made valid UTF-8 and cut; negative counts raised to 0.
        Place(std::string_view label, const std::vector<std::string>& path, Kind kind, int64_t here, int64_t away,
              int64_t agent, int64_t folded, std::string marks, std::vector<Member> members, ChangeFlags flags,
              int64_t boundary);

        static std::string_view kindText(Kind kind);
        static std::optional<Kind> kindFromText(std::string_view text);
        static bool isNamed(Kind kind) { return kind == Kind::place || kind == Kind::nodeOther || kind == Kind::cluster; }
        static bool countsAsShown(Kind kind) { return kind == Kind::place || kind == Kind::cluster; }

        // Kind text, "|", then the path joined with U+001F, or the label when the path is empty.
        std::string id() const;
        int64_t total() const { return here + away; }
        bool isNamed() const { return isNamed(kind); }
        PlaceWeight weight() const;
        // The digit at the slot; 0 outside the marks or for a character that is no digit.
        int mark(int slot) const;

        friend bool operator==(const Place&, const Place&) = default;
    };

    struct Tree {
        std::vector<Place> places;  // "p"
        int64_t here = 0;           // "h"
        int64_t away = 0;           // "a"
        int64_t agent = 0;          // "g"

        Tree() = default;
        Tree(std::vector<Place> places, int64_t here, int64_t away, int64_t agent);

        int64_t total() const { return here + away; }
        // No rows and here + away of 0 (agent alone does not count).
        bool isEmpty() const;
        std::vector<Place> named() const;
        std::optional<Place> other() const;
        std::optional<Place> background() const;
        // Paths of the place and cluster rows: the next day's previous shown paths.
        RolledPlaces::PathSet shownPaths() const;

        friend bool operator==(const Tree&, const Tree&) = default;
    };

    struct Span {
        int64_t start = 0;                  // "s", Unix seconds
        int64_t end = 0;                    // "e", exclusive
        PresenceState state;                // "t"
        std::optional<std::string> reason;  // "r"

        Span() = default;
        Span(int64_t start, int64_t end, PresenceState state, const std::optional<std::string>& reason)
            : start(start), end(end), state(state), reason(reason) {}

        // The decimal start, "-" and the state's raw value.
        std::string id() const;
        int64_t seconds() const { return end > start ? end - start : 0; }

        friend bool operator==(const Span&, const Span&) = default;
    };

    struct Totals {
        int64_t activeSeconds = 0;         // "active_s"
        int64_t changes = 0;               // "changes"
        int64_t agentSeconds = 0;          // "agent_s"
        int64_t agentCoverageSeconds = 0;  // "agent_cover_s"
        int64_t attentionSeconds = 0;      // "attn_s"
        int64_t hiddenSeconds = 0;         // "hidden_s"
        int64_t prompts = 0;               // "prompts"

        Totals() = default;
        // Negative values raised to 0.
        Totals(int64_t activeSeconds, int64_t changes, int64_t agentSeconds, int64_t agentCoverageSeconds,
               int64_t attentionSeconds, int64_t hiddenSeconds, int64_t prompts);

        int64_t agentHeadlineSeconds() const { return agentCoverageSeconds > 0 ? agentCoverageSeconds : agentSeconds; }

        friend bool operator==(const Totals&, const Totals&) = default;
    };

    int64_t schema = currentSchema;             // "schema"
    std::string date;                           // "d"
    Tree changes;                               // "c"
    Tree websites;                              // "w"
    Tree attention;                             // "t"
    Tree agents;                                // "a"
    std::vector<Span> presence;                 // "pr"
    Totals totals;                              // "tt"
    std::optional<DayFingerprint> fingerprint;  // "fp"

    DayPlaces() = default;
    DayPlaces(int64_t schema, std::string date, Tree changes, Tree attention, Tree websites, Tree agents,
              std::vector<Span> presence, Totals totals, std::optional<DayFingerprint> fingerprint);

    // Missing keys take their defaults and negative counts read as 0; a wrong type, a kind or
    // state that is none of the stored texts, a fraction or a count past 64 bits, or an
    // incomplete fingerprint throws DayRecordError.
    static DayPlaces fromJSON(std::string_view text);
    // The text to store: the record fitted to maxEncodedBytes.
    std::string jsonString(const Locale& locale = Locale::current()) const;
    // The whole record's text, never fitted: what a record of a day's derived results keeps.
    std::string wholeJSON() const;
    size_t encodedByteCount() const;

    // A copy whose text takes at most `maxBytes`. The weakest named row of the heaviest tree
    // is folded into that tree's Other row while a tree has two named rows; then presence
    // spans go from the end, down to two; still over, each tree's last named rows fold into
    // Other and the last spans go. No step bound: a day of many spans would stay over the
    // limit. Records of an older schema come back unchanged. `steps` gets the steps taken.
    DayPlaces fitted(size_t maxBytes, const Locale& locale = Locale::current(), int* steps = nullptr) const;
    // The kind with at least two named rows whose tree weighs most; ties by kind text.
    std::optional<PlaceTreeKind> heaviestTrimmableTree() const;
    // Folds the tree's weakest named row (smallest total, ties: the last label) into its
    // Other row, made before any Background row when there is none. The tree's own counts stay.
    void trimWeakestPlace(PlaceTreeKind kind, const Locale& locale = Locale::current());

    // The stored tree; attention and websites through separatedAttention.
    Tree tree(PlaceTreeKind kind) const;
    // The websites (true) or attention (false) view; rebuilt from the attention tree for
    // records of schema 2 and older, which kept websites inside it.
    Tree separatedAttention(bool websites) const;

    // All four stored trees empty and no presence spans.
    bool isEmpty() const;
    // All four stored trees empty, whatever the presence.
    bool treesEmpty() const;
    int64_t seconds(PresenceState state) const;

    friend bool operator==(const DayPlaces&, const DayPlaces&) = default;
};

}  // namespace morrowlake
