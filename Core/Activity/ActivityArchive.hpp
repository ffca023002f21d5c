#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Activity/ActivitySlice.hpp"

namespace morrowlake {

// A day's slices in their durable form, the `records_json` of `activity_days`: one group per
// context (a slice with start, end and changes 0) with its merged [start, end, changes]
// intervals. Equal slices in any order encode to the same bytes.
struct ActivityArchive {
    struct Group {
        ActivitySlice context;
        std::vector<std::vector<int64_t>> intervals;
    };
    struct Archive {
        std::vector<Group> groups;
    };
    struct ContextGroup {
        ActivitySlice context;
    };
    struct ContextArchive {
        std::vector<ContextGroup> groups;
    };

    ActivityArchive() = delete;

    // Compact JSON; invalid UTF-8 in a text is written as U+FFFD, so encoding does not fail.
    static std::string encode(const std::vector<ActivitySlice>& slices);
    // The slices group by group. An archive object, or else a plain slice array; anything
    // else, or an interval (in either form) whose end is before its start or whose count is
    // negative, throws ActivityArchiveError and returns nothing.
    static std::vector<ActivitySlice> decode(std::string_view data);
    // The groups' contexts without reading their intervals; a plain array gives its slices.
    static std::vector<ActivitySlice> contexts(std::string_view data);

    // A set of distinct contexts in a compact text read without a JSON parse: `contextSetPrefix`,
    // then each context's key. A key holds the source, which optional texts are present and
    // every text behind its byte length, so equal contexts have equal keys and others differ:
    // the key is what a set of contexts is ordered by.
    static constexpr const char* contextSetPrefix = "k1:";
    struct KeyedContext {
        std::string key;
        ActivitySlice context;
    };
    static std::string contextKey(const ActivitySlice& context);
    // The set's contexts in the order written, texts as they were keyed (contexts of slices,
    // already composed). Anything but a whole set throws ActivityArchiveError.
    static std::vector<KeyedContext> decodeContextSet(std::string_view data);
};

}  // namespace morrowlake
