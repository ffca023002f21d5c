#include "App/Features/Activity/TrackerEditorRules.hpp"

#include "App/Features/Activity/ActivityModel.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"

namespace morrowlake {

std::string TrackerEditorRules::trimmed(std::string_view text) {
    return UnicodeTrim::trimmingWhitespaceAndNewlines(text);
}

std::unordered_set<std::string> TrackerEditorRules::selectedIDs(const std::vector<TrackerEntry>& draft) {
    std::unordered_set<std::string> ids;
    for (const TrackerEntry& entry : draft) ids.insert(entry.id());
    return ids;
}

std::string TrackerEditorRules::statusText(bool isLoading, bool isSearching, std::size_t matches) {
    if (isLoading) return "Refreshing recorded lanes\u2026";
    if (isSearching) return "Finding matching lanes\u2026";
    return std::to_string(matches) + (matches == 1 ? " match" : " matches");
}

std::string TrackerEditorRules::emptyMatchesText(bool isLoading, bool isSearching, bool hasError) {
    if (isLoading || isSearching) return "Finding lanes\u2026";
    if (hasError) return "Search is unavailable. Use Try again to reload.";
    return "No matching lanes. Try another search.";
}

bool TrackerEditorRules::canAddAll(std::string_view search, bool isSearching, const std::vector<TrackerEntry>& matches,
                                   const std::vector<TrackerEntry>& draft) {
    if (trimmed(search).empty() || isSearching || matches.empty()) return false;
    const std::unordered_set<std::string> selected = selectedIDs(draft);
    for (const TrackerEntry& match : matches) {
        if (!selected.contains(match.id())) return true;
    }
    return false;
}

void TrackerEditorRules::addAll(ActivityModel& pane) {
    const TrackerDiscoveryModel& discovery = pane.discovery;
    if (!canAddAll(discovery.query(), discovery.isSearching(), discovery.matches(), pane.draftEntries)) return;
    std::vector<TrackerEntry> entries = pane.draftEntries;
    std::unordered_set<std::string> selected = selectedIDs(entries);
    // Matches share no identity, but a set kept up to date adds none twice whatever they hold.
    for (const TrackerEntry& match : discovery.matches()) {
        if (selected.insert(match.id()).second) entries.push_back(match);
    }
    pane.draftEntries = std::move(entries);
    if (pane.draftName.get().empty()) pane.draftName = trimmed(discovery.query());
}

std::string TrackerEditorRules::searchRowLabel(const TrackerEntry& entry, bool selected) {
    return std::string(selected ? "Remove " : "Add ") + entry.shownLabel() + ", " + std::string(TrackerEntry::title(entry.kind));
}

std::string TrackerEditorRules::selectedRowLabel(const TrackerEntry& entry) {
    return "Remove selected " + entry.shownLabel() + ", " + std::string(TrackerEntry::title(entry.kind));
}

std::string TrackerEditorRules::hoverText(const TrackerEntry& entry) {
    return entry.shownLabel() + "\n" + std::string(TrackerEntry::title(entry.kind)) + "\n" + entry.value;
}

}  // namespace morrowlake
