#include "Core/Places/PlaceAppearance.hpp"

#include <map>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Core/CaptureRules/DirectoryLabel.hpp"
#include "Core/CaptureRules/IgnoreRules.hpp"

namespace morrowlake {

// MARK: PlaceKind

std::optional<PlaceKind> PlaceKind::fromRawValue(std::string_view raw) {
    for (PlaceKind kind : allCases())
        if (kind.rawValue() == raw) return kind;
    return std::nullopt;
}

const std::array<PlaceKind, 14>& PlaceKind::allCases() {
    static constexpr std::array<PlaceKind, 14> cases{folder, file,    app,   site,  page,       document, agent,
                                                     cluster, bulk, burst, other, background, hidden,   network};
    return cases;
}

namespace {

// What each kind is stored as, the symbol its icon draws and the word that names it, in the
// order of `PlaceKind::Value`.
struct KindFacts {
    std::string_view rawValue;
    std::string_view symbol;
    std::string_view label;
};

constexpr std::array<KindFacts, 14> kindFacts{{
    {"folder", "folder", "folder"},
    {"file", "doc.text", "file"},
    {"app", "macwindow", "app"},
    {"site", "globe", "site"},
    {"page", "text.page", "page"},
    {"document", "doc", "document"},
    {"agent", "curlybraces", "agent"},
    {"cluster", "square.grid.2x2", "folders"},
    {"bulk", "doc.on.doc", "copied in bulk"},
    {"burst", "bolt.horizontal", "burst"},
    {"other", "ellipsis.circle", "folded"},
    {"background", "arrow.triangle.2.circlepath", "background"},
    {"hidden", "eye.slash", "hidden"},
    {"network", "wifi", "Wi-Fi network"},
}};
static_assert(kindFacts[PlaceKind::folder].rawValue == "folder" && kindFacts[PlaceKind::network].rawValue == "network",
              "the table follows the order of the kinds");

const KindFacts& factsOf(PlaceKind::Value value) {
    return value < kindFacts.size() ? kindFacts[value] : kindFacts[PlaceKind::other];
}

}  // namespace

std::string_view PlaceKind::rawValue() const { return factsOf(value).rawValue; }

std::string_view PlaceKind::symbol() const { return factsOf(value).symbol; }

std::string_view PlaceKind::label() const { return factsOf(value).label; }

bool PlaceKind::isNamed() const {
    switch (value) {
        case bulk:
        case burst:
        case other:
        case background:
        case hidden: return false;
        default: return true;
    }
}

// MARK: PlaceAppearance

PlaceKind PlaceAppearance::kind(const std::vector<std::string>& path, RowKind rowKind, PlaceTreeKind tree,
                                ChangeFlags flags) {
    if (rowKind == RowKind::other) return PlaceKind::other;
    if (rowKind == RowKind::background) return PlaceKind::background;
    if (rowKind == RowKind::cluster) return PlaceKind::cluster;
    if (flags.contains(ChangeFlags::bulkCopy)) return PlaceKind::bulk;
    if (flags.contains(ChangeFlags::flood)) return PlaceKind::burst;
    if (path.size() == 1 && path[0] == "Other") return PlaceKind::other;
    if (path.size() == 1 && path[0] == "Background") return PlaceKind::background;
    if (path.empty()) return PlaceKind::other;
    if (path[0] == "Hidden") return PlaceKind::hidden;
    switch (tree.value) {
        case PlaceTreeKind::agents: return PlaceKind::agent;
        case PlaceTreeKind::websites: return path.size() == 1 ? PlaceKind::site : PlaceKind::page;
        case PlaceTreeKind::attention:
            if (path.size() == 1) return PlaceKind::app;
            if (looksLikeHost(path[1])) return path.size() == 2 ? PlaceKind::site : PlaceKind::page;
            return PlaceKind::document;
        case PlaceTreeKind::changes:
            if (rowKind == RowKind::nodeOther || path.size() == 1) return PlaceKind::folder;
            return looksLikeFile(path.back()) ? PlaceKind::file : PlaceKind::folder;
    }
    return PlaceKind::other;
}

PlaceKind PlaceAppearance::kind(const DayPlaces::Place& place, PlaceTreeKind tree) {
    return kind(place.path, place.kind, tree, place.flags);
}

PlaceKind PlaceAppearance::kind(const RolledPlaces::Row& row, PlaceTreeKind tree) {
    return kind(row.path, row.kind, tree, row.flags);
}

PlaceKind PlaceAppearance::memberKind(std::string_view label, PlaceTreeKind tree) {
    switch (tree.value) {
        case PlaceTreeKind::attention:
        case PlaceTreeKind::websites: return PlaceKind::page;
        case PlaceTreeKind::agents: return PlaceKind::agent;
        case PlaceTreeKind::changes: return looksLikeFile(label) ? PlaceKind::file : PlaceKind::folder;
    }
    return PlaceKind::folder;
}

std::optional<std::string> PlaceAppearance::absolutePath(const std::vector<std::string>& path,
                                                         const std::vector<std::string>& roots) {
    if (path.empty() || roots.empty()) return std::nullopt;
    const std::map<std::string, std::string> labels = DirectoryLabel::prefixes(roots);
    for (const std::string& root : roots) {
        auto label = labels.find(root);
        if (label == labels.end() || label->second != path[0]) continue;
        std::string result = DirectoryLabel::normalize(root);
        for (size_t i = 1; i < path.size(); ++i) result += "/" + path[i];
        return result;
    }
    return std::nullopt;
}

bool PlaceAppearance::looksLikeFile(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = name.substr(dot + 1);
    if (extension.empty()) return false;
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(extension.data(), static_cast<int32_t>(extension.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return false;
    characters->setText(text);
    int count = 0;
    bool hasLetter = false;
    // Each user-perceived character is judged by its first scalar, as a combining accent
    // belongs to the letter before it.
    for (int32_t start = characters->first(), end = characters->next(); end != icu::BreakIterator::DONE;
         start = end, end = characters->next()) {
        if (++count > 12) return false;
        const UChar32 scalar = text.char32At(start);
        const uint32_t category = U_GET_GC_MASK(scalar);
        const bool letter = (category & U_GC_L_MASK) != 0;
        if (!letter && (category & U_GC_N_MASK) == 0) return false;
        hasLetter = hasLetter || letter;
    }
    return count >= 1 && hasLetter;
}

bool PlaceAppearance::looksLikeHost(std::string_view text) {
    if (text.find('.') == std::string_view::npos || text.find(' ') != std::string_view::npos ||
        text.find('/') != std::string_view::npos)
        return false;
    return IgnoreRules::lowercased(text) == text;
}

}  // namespace morrowlake
