#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Core/Activity/TrackerEntry.hpp"

namespace morrowlake {

class ActivityModel;

// What the tracker editor shows and does, apart from its widgets.
struct TrackerEditorRules {
    static constexpr std::chrono::seconds catalogInterval{30};
    static constexpr const char* newTitle = "New tracker";
    static constexpr const char* editTitle = "Edit tracker";

    // The search text without white space and line breaks at either end.
    static std::string trimmed(std::string_view text);
    // The identities of the draft's entries; a listed lane in here is selected.
    static std::unordered_set<std::string> selectedIDs(const std::vector<TrackerEntry>& draft);

    // The status row: a load before a search before the count.
    static std::string statusText(bool isLoading, bool isSearching, std::size_t matches);
    // What the empty search list reads.
    static std::string emptyMatchesText(bool isLoading, bool isSearching, bool hasError);

    // "Add all" needs a search text, no search under way and a match not yet selected.
    static bool canAddAll(std::string_view search, bool isSearching, const std::vector<TrackerEntry>& matches,
                          const std::vector<TrackerEntry>& draft);
    // Appends every unselected match in order, the selection read now; names an unnamed draft
    // after the trimmed search.
    static void addAll(ActivityModel& pane);

    // Folder and project rows show their path on a third line.
    static bool showsPath(TrackerEntry::Kind kind) {
        return kind == TrackerEntry::Kind::folder || kind == TrackerEntry::Kind::project;
    }
    // The accessibility label of a row in the search list ("Add …"/"Remove …") or in the
    // selected list ("Remove selected …").
    static std::string searchRowLabel(const TrackerEntry& entry, bool selected);
    static std::string selectedRowLabel(const TrackerEntry& entry);
    // The hover card: label, kind title and value, one a line.
    static std::string hoverText(const TrackerEntry& entry);
};

}  // namespace morrowlake
