#include "Core/Trackers/TrackerSearchIndex.hpp"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Core/CaptureRules/TextFold.hpp"

namespace morrowlake {

namespace {

bool cancelled(const std::function<bool()>& isCancelled, std::size_t position) {
    return position % TrackerSearchIndex::cancellationStride == 0 && isCancelled && isCancelled();
}

bool isAlphanumeric(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0; }

icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> cached = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return cached.get();
}

}  // namespace

std::string TrackerSearchIndex::fold(std::string_view text) {
    std::string folded = TextFold::fold(text);
    for (std::size_t at = folded.find("wi-fi"); at != std::string::npos; at = folded.find("wi-fi", at)) {
        folded.replace(at, 5, "wifi");
    }
    return folded;
}

std::vector<std::string> TrackerSearchIndex::words(std::string_view text) {
    std::vector<std::string> found;
    std::string current;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && isAlphanumeric(c)) {
            current.append(text.substr(size_t(start), size_t(i - start)));
        } else if (!current.empty()) {
            found.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) found.push_back(std::move(current));
    return found;
}

TrackerSearchIndex::Characters TrackerSearchIndex::characters(std::string_view word) {
    Characters result;
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), int32_t(word.size())));
    icu::BreakIterator* breaks = characterBreaks();
    if (!breaks) {
        // No break data: code points stand in for characters.
        for (int32_t i = 0; i < unicode.length();) {
            const int32_t start = i;
            i = unicode.moveIndex32(i, 1);
            std::string piece;
            unicode.tempSubStringBetween(start, i).toUTF8String(piece);
            result.push_back(std::move(piece));
        }
        return result;
    }
    breaks->setText(unicode);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        std::string piece;
        unicode.tempSubStringBetween(start, end).toUTF8String(piece);
        result.push_back(std::move(piece));
    }
    return result;
}

bool TrackerSearchIndex::isNear(const Characters& a, const Characters& b) {
    const std::size_t shorter = std::min(a.size(), b.size());
    const std::size_t longer = std::max(a.size(), b.size());
    if (longer - shorter > 1) return false;
    if (longer != shorter) {
        const Characters& small = a.size() < b.size() ? a : b;
        const Characters& large = a.size() < b.size() ? b : a;
        std::size_t matched = 0;
        for (const std::string& c : large) {
            if (matched < small.size() && small[matched] == c) ++matched;
        }
        return matched == small.size();
    }
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            differing.push_back(i);
            if (differing.size() > 2) return false;
        }
    }
    if (differing.size() <= 1) return true;
    const std::size_t i = differing[0];
    return differing[1] == i + 1 && a[i] == b[i + 1] && a[i + 1] == b[i];
}

TrackerSearchIndex::TrackerSearchIndex(const std::vector<TrackerEntry>& entries,
                                       const std::function<bool()>& isCancelled) {
    items_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (cancelled(isCancelled, i)) {
            items_.clear();
            return;
        }
        const TrackerEntry& entry = entries[i];
        Item item;
        item.entry = entry;
        item.id = entry.id();
        std::string text = entry.label;
        text += ' ';
        text += entry.value;
        text += ' ';
        text += TrackerEntry::title(entry.kind);
        text += ' ';
        text += rawValue(entry.kind);
        item.text = fold(text);
        for (const std::string& word : words(item.text)) item.tokens.push_back(characters(word));
        items_.push_back(std::move(item));
    }
}

std::vector<TrackerEntry> TrackerSearchIndex::search(std::string_view query,
                                                     const std::function<bool()>& isCancelled) const {
    struct QueryWord {
        std::string text;
        Characters characters;
    };
    std::vector<QueryWord> queryWords;
    for (std::string& word : words(fold(query))) {
        Characters characters = TrackerSearchIndex::characters(word);
        queryWords.push_back({std::move(word), std::move(characters)});
    }
    if (queryWords.empty()) {
        std::vector<TrackerEntry> all;
        all.reserve(items_.size());
        for (const Item& item : items_) all.push_back(item.entry);
        return all;
    }

    struct Scored {
        const Item* item;
        int score;
    };
    std::vector<Scored> results;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (cancelled(isCancelled, i)) return {};
        const Item& item = items_[i];
        int score = 0;
        bool rejected = false;
        for (const QueryWord& word : queryWords) {
            if (item.text.find(word.text) != std::string::npos) {
                score += substringScore;
            } else if (word.characters.size() >= shortestNearWord &&
                       std::any_of(item.tokens.begin(), item.tokens.end(),
                                   [&](const Characters& token) { return isNear(word.characters, token); })) {
                score += nearScore;
            } else {
                rejected = true;
                break;
            }
        }
        if (!rejected) results.push_back({&item, score});
    }
    // Texts compare by code point: UTF-8 byte order.
    std::sort(results.begin(), results.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.item->entry.label != b.item->entry.label) return a.item->entry.label < b.item->entry.label;
        return a.item->id < b.item->id;
    });
    std::vector<TrackerEntry> found;
    found.reserve(results.size());
    for (const Scored& result : results) found.push_back(result.item->entry);
    return found;
}

std::vector<TrackerEntry> TrackerEntry::search(std::string_view query, const std::vector<TrackerEntry>& entries) {
    return TrackerSearchIndex(entries).search(query);
}

}  // namespace morrowlake
