#include "Core/Places/PlaceLabel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Core/Foundation/CountFormatting.hpp"

namespace morrowlake {
namespace {

constexpr std::string_view kJoiner = " · ";
constexpr std::string_view kEllipsis = "…";

std::string joined(const std::vector<std::string>& parts, size_t from, std::string_view separator) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) {
        if (i > from) out += separator;
        out += parts[i];
    }
    return out;
}

// Non-empty pieces between separators.
std::vector<std::string> pieces(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    if (separator.empty()) {
        if (!text.empty()) parts.emplace_back(text);
        return parts;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t found = text.find(separator, start);
        size_t end = found == std::string_view::npos ? text.size() : found;
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        if (found == std::string_view::npos) break;
        start = found + separator.size();
    }
    return parts;
}

// Halves away from zero; NaN counts nothing and infinities saturate, so a bad total can
// never reach an undefined conversion.
int64_t wholeNumber(double value) {
    if (std::isnan(value)) return 0;
    double rounded = std::round(value);
    if (rounded >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (rounded <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(rounded);
}

}  // namespace

PlaceLabel::PlaceLabel(std::string name, std::optional<std::string> suffix, std::string full)
    : name_(std::move(name)), suffix_(std::move(suffix)), full_(std::move(full)) {}

std::string PlaceLabel::text() const {
    if (!suffix_) return name_;
    std::string out = name_;
    out += kJoiner;
    out += *suffix_;
    return out;
}

std::string_view PlaceLabel::separator(PlaceTreeKind kind) { return kind == PlaceTreeKind::changes ? "/" : kJoiner; }

PlaceLabel PlaceLabel::make(const std::vector<std::string>& path, PlaceTreeKind kind, int boundary,
                            RolledPlaces::Row::Kind rowKind, int64_t folded, ChangeFlags flags, double total,
                            const Locale& locale) {
    using Kind = RolledPlaces::Row::Kind;
    switch (rowKind) {
        case Kind::other:
            return PlaceLabel("Other", folded >= 1 ? std::optional(places(folded, locale)) : std::nullopt, "Other");
        case Kind::background: return PlaceLabel("Background", std::nullopt, "Background");
        case Kind::place:
        case Kind::nodeOther:
        case Kind::cluster: break;
    }
    std::string full = path.empty() ? std::string("Other") : joined(path, 0, separator(kind));
    return PlaceLabel(name(path, kind, boundary), suffix(rowKind, folded, flags, total, locale), std::move(full));
}

std::string PlaceLabel::name(const std::vector<std::string>& path, PlaceTreeKind kind, int from) {
    if (path.empty()) return "Other";
    size_t start = from >= 1 && static_cast<size_t>(from) < path.size() ? static_cast<size_t>(from) : 0;
    return joined(path, start, separator(kind));
}

std::optional<std::string> PlaceLabel::suffix(RolledPlaces::Row::Kind rowKind, int64_t folded, ChangeFlags flags,
                                              double total, const Locale& locale) {
    using Kind = RolledPlaces::Row::Kind;
    switch (rowKind) {
        case Kind::place:
            if (flags.contains(ChangeFlags::bulkCopy)) return "copied in bulk · " + grouped(wholeNumber(total)) + " files";
            if (flags.contains(ChangeFlags::flood)) return grouped(wholeNumber(total)) + " changes in a burst";
            return std::nullopt;
        case Kind::nodeOther: return "other";
        case Kind::cluster: return places(folded, locale);
        case Kind::other: return folded >= 1 ? std::optional(places(folded, locale)) : std::nullopt;
        case Kind::background: return std::nullopt;
    }
    return std::nullopt;
}

std::string PlaceLabel::places(int64_t count, const Locale& locale) {
    return CountFormatting::count(count, locale) + (count == 1 ? " place" : " places");
}

std::string PlaceLabel::grouped(int64_t value) {
    // Unsigned, so the magnitude of the most negative number fits.
    uint64_t magnitude = value < 0 ? uint64_t(-(value + 1)) + 1 : uint64_t(value);
    std::string digits = std::to_string(magnitude);
    std::string out = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string PlaceLabel::name(std::string_view label, const std::optional<std::string>& suffix) {
    if (!suffix || suffix->empty()) return std::string(label);
    std::string ending = std::string(kJoiner) + *suffix;
    if (label.size() > ending.size() && label.substr(label.size() - ending.size()) == ending) {
        return std::string(label.substr(0, label.size() - ending.size()));
    }
    return std::string(label);
}

std::string PlaceLabel::elided(std::string_view text, std::string_view separator, int keeping) {
    std::vector<std::string> parts = pieces(text, separator);
    bool shortened = keeping < 2 ? parts.size() > 2 : parts.size() > static_cast<size_t>(keeping);
    if (!shortened) return std::string(text);
    size_t last = static_cast<size_t>(std::max(keeping - 1, 1));
    std::string out = parts.front();
    out += separator;
    out += kEllipsis;
    out += separator;
    out += joined(parts, parts.size() - last, separator);
    return out;
}

std::vector<std::string> PlaceLabel::elisions(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts = pieces(text, separator);
    std::vector<std::string> forms{std::string(text)};
    if (parts.size() < 2) return forms;
    auto add = [&forms](std::string form) {
        if (form != forms.back()) forms.push_back(std::move(form));
    };
    std::string lead = std::string(kEllipsis) + std::string(separator);
    size_t n = parts.size();
    if (n > 2) {
        for (int keeping = static_cast<int>(std::min<size_t>(n - 1, 3)); keeping >= 2; --keeping) {
            add(elided(text, separator, keeping));
        }
        if (n >= 4) add(lead + joined(parts, n - 2, separator));
    }
    add(lead + parts.back());
    return forms;
}

}  // namespace morrowlake
