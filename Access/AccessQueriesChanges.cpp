// AccessQueries::changes: the change-bucket page, and how its `under` finds roots.
#include <utility>

#include "Access/AccessCursor.hpp"
#include "Access/AccessQueries.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/CaptureRules/DirectoryLabel.hpp"

namespace morrowlake {

namespace {

constexpr int defaultChangeDays = 14;
// The per-bucket file cap of the file collector, quoted in the second note.
constexpr int bucketFileCap = 24;

constexpr const char* overlayNote =
    "here + away is the number of changes; agent is an overlay counting how many of them an AI agent had an open "
    "work interval over, not a third bucket.";
constexpr const char* emptyNote =
    "No rows matched these dates and this path prefix. Check changes_under from the changes tree, the filter and "
    "actual coverage; this is not proof of zero changes or that retention deleted them.";

std::string directoryNote() {
    return "is_dir means the row stands for a whole directory: a bucket past the " + std::to_string(bucketFileCap) +
           "-file cap, a document package counted at its boundary, or a legacy row.";
}

// Empty parts and "." dropped, one leading "/" kept; ".." stays.
std::string cleaned(std::string_view under) {
    std::string out;
    size_t start = 0;
    while (start <= under.size()) {
        size_t slash = under.find('/', start);
        if (slash == std::string_view::npos) slash = under.size();
        std::string_view part = under.substr(start, slash - start);
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out += part;
        }
        start = slash + 1;
    }
    if (!under.empty() && under.front() == '/') out.insert(out.begin(), '/');
    return out;
}

// The rest of `text` after `base` and a "/", or none when `text` does not lie below `base`.
// Equal texts give the empty rest.
std::optional<std::string> below(const std::string& text, const std::string& base) {
    if (text == base) return std::string();
    if (text.size() > base.size() + 1 && text.compare(0, base.size(), base) == 0 && text[base.size()] == '/') {
        return text.substr(base.size() + 1);
    }
    return std::nullopt;
}

}  // namespace

std::vector<ChangeStore::Scope> AccessQueries::scopes(std::string_view under, const std::vector<std::string>& roots) {
    const std::string normalized = DirectoryLabel::normalize(under);
    if (normalized.empty() || roots.empty()) return {};
    const std::string clean = cleaned(under);
    if (clean.empty()) return {};
    const std::map<std::string, std::string> prefixes = DirectoryLabel::prefixes(roots);

    std::vector<ChangeStore::Scope> prefixMatches, pathMatches;
    for (const std::string& root : roots) {
        auto prefix = prefixes.find(root);
        if (prefix != prefixes.end() && !prefix->second.empty()) {
            if (std::optional<std::string> rest = below(clean, prefix->second)) {
                prefixMatches.push_back({root, std::move(*rest)});
            }
        }
        // A blank root would put every absolute path below it.
        const std::string rootPath = DirectoryLabel::normalize(root);
        if (rootPath.empty()) continue;
        if (std::optional<std::string> rest = below(normalized, rootPath)) pathMatches.push_back({root, std::move(*rest)});
    }
    if (!prefixMatches.empty()) return prefixMatches;
    if (!pathMatches.empty()) return pathMatches;
    // An absolute path outside every root, or above one, matches nothing.
    if (clean.front() == '/' || clean.front() == '~') return {};
    std::vector<ChangeStore::Scope> relative;
    relative.reserve(roots.size());
    for (const std::string& root : roots) relative.push_back({root, clean});
    return relative;
}

AccessChangesResponse AccessQueries::changes(const std::optional<std::string>& from,
                                             const std::optional<std::string>& to,
                                             const std::optional<std::string>& under, std::optional<int64_t> limit,
                                             const std::optional<std::string>& cursor) const {
    const ExternalAccessSettings consent = gate();
    auto [fromKey, toKey] = dayRange(from, to, defaultChangeDays);
    requireScope(consent, AccessScope::rawEvents);
    const LocalDay::Range span = localRange(fromKey, toKey);
    std::optional<ChangeStore::PageAfter> after;
    if (cursor) {
        AccessCursor::Position position = AccessCursor::parse(*cursor);
        after = ChangeStore::PageAfter{position.ts, position.id};
    }
    const int64_t size = pageSize(limit, AccessSchema::defaultChangePageSize, AccessSchema::maxChangePageSize);

    ChangeStore store(database_, calendar_);
    std::optional<std::vector<ChangeStore::Scope>> filter;
    // Blanks are not empty: they read the roots and resolve to nothing.
    if (under && !under->empty()) filter = scopes(*under, store.roots());
    // One row past the page says whether more follow, without a count.
    std::vector<ChangeRow> rows = store.page(span.start, span.end, filter, after, size + 1);

    const bool truncated = static_cast<int64_t>(rows.size()) > size;
    if (truncated) rows.resize(static_cast<size_t>(size));
    std::vector<AccessChangeRow> page;
    page.reserve(rows.size());
    for (const ChangeRow& row : rows) page.emplace_back(row);

    std::vector<std::string> notes{overlayNote, directoryNote()};
    if (page.empty()) notes.emplace_back(emptyNote);
    std::optional<std::string> nextCursor;
    if (truncated) nextCursor = AccessCursor::make(rows.back().bucketTs, rows.back().id.value_or(0));
    return AccessChangesResponse(AccessSchema::version, std::move(fromKey), std::move(toKey), std::move(page),
                                 truncated, std::move(nextCursor), std::move(notes),
                                 omitted(consent, {AccessScope::rawEvents}));
}

}  // namespace morrowlake
