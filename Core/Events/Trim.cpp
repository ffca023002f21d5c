#include "Core/Events/Trim.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace morrowlake {

namespace {

// In ASCII only CR LF joins two bytes into one character.
bool isPlainASCII(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80 || c == '\r') return false;
    }
    return true;
}

// Walks the character boundaries of UTF-8 text; offsets are byte offsets.
class Boundaries {
public:
    explicit Boundaries(std::string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        text_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        iterator_ = iterator();
        if (U_SUCCESS(status) && iterator_ != nullptr) {
            iterator_->setText(text_, status);
        }
        ok_ = U_SUCCESS(status) && iterator_ != nullptr;
    }
    ~Boundaries() { utext_close(text_); }
    Boundaries(const Boundaries&) = delete;
    Boundaries& operator=(const Boundaries&) = delete;

    // The next boundary after the current one, or nullopt at the end.
    std::optional<size_t> next() {
        if (!ok_) return std::nullopt;
        int32_t position = iterator_->next();
        if (position == icu::BreakIterator::DONE) return std::nullopt;
        return static_cast<size_t>(position);
    }

private:
    static icu::BreakIterator* iterator() {
        thread_local std::unique_ptr<icu::BreakIterator> cached = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> made(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status)) made.reset();
            return made;
        }();
        return cached.get();
    }

    UText* text_ = nullptr;
    icu::BreakIterator* iterator_ = nullptr;
    bool ok_ = false;
};

// Bytes a text takes inside a JSON string as our encoder writes it.
size_t escapedLength(std::string_view text) {
    size_t length = 0;
    for (unsigned char c : text) {
        switch (c) {
        case '"': case '\\': case '\b': case '\f': case '\n': case '\r': case '\t':
            length += 2;
            break;
        default:
            length += c < 0x20 ? 6 : 1;
        }
    }
    return length;
}

// Longest prefix of whole characters whose cost (raw or escaped bytes) is at most `limit`.
std::string_view prefixWithin(std::string_view text, size_t limit, bool escaped) {
    auto cost = [&](std::string_view piece) { return escaped ? escapedLength(piece) : piece.size(); };
    if (cost(text) <= limit) return text;
    if (isPlainASCII(text)) {
        if (!escaped) return text.substr(0, limit);
        size_t used = 0, end = 0;
        while (end < text.size()) {
            size_t step = escapedLength(text.substr(end, 1));
            if (used + step > limit) break;
            used += step;
            ++end;
        }
        return text.substr(0, end);
    }
    Boundaries boundaries(text);
    size_t kept = 0, used = 0;
    while (auto next = boundaries.next()) {
        size_t step = cost(text.substr(kept, *next - kept));
        if (used + step > limit) break;
        used += step;
        kept = *next;
    }
    return text.substr(0, kept);
}

nlohmann::json shrunk(const nlohmann::json& object, int64_t budget, bool escaped) {
    nlohmann::json result = object;
    const int64_t keys = static_cast<int64_t>(object.size());
    // Object keys iterate in ascending order.
    for (auto& [key, value] : result.items()) {
        if (!value.is_string()) continue;
        const int64_t limit = std::max<int64_t>(16, budget / keys);
        auto& text = value.get_ref<std::string&>();
        const int64_t length = static_cast<int64_t>(escaped ? escapedLength(text) : text.size());
        if (length > limit) text = std::string(prefixWithin(text, static_cast<size_t>(limit), escaped));
        budget -= std::min(limit, length);
    }
    return result;
}

}  // namespace

std::string Trim::clamp(std::string_view text, int64_t limit) {
    if (limit < 0) limit = 0;
    const auto wanted = static_cast<size_t>(limit);
    // Every character takes at least one byte.
    if (text.size() <= wanted) return std::string(text);
    if (isPlainASCII(text)) return std::string(text.substr(0, wanted));
    Boundaries boundaries(text);
    size_t count = 0, end = 0;
    while (count < wanted) {
        auto next = boundaries.next();
        if (!next) return std::string(text);
        end = *next;
        ++count;
    }
    return std::string(text.substr(0, end));
}

size_t Trim::characterCount(std::string_view text) {
    if (isPlainASCII(text)) return text.size();
    Boundaries boundaries(text);
    size_t count = 0;
    while (boundaries.next()) ++count;
    return count;
}

std::string_view Trim::prefixFittingBytes(std::string_view text, size_t maxBytes) {
    return prefixWithin(text, maxBytes, false);
}

std::string Trim::compactJSON(const nlohmann::json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Trim::payloadJSON(const nlohmann::json& json) {
    constexpr size_t bound = static_cast<size_t>(maxPayloadBytes);
    constexpr int64_t textBudget = maxPayloadBytes - 64;

    std::string encoded = compactJSON(json);
    if (encoded.size() <= bound) return encoded;

    nlohmann::json object;
    try {
        object = nlohmann::json::parse(encoded);
    } catch (const std::exception& error) {
        throw PayloadEncodingError(error.what());
    }
    if (!object.is_object() || object.empty()) {
        throw PayloadEncodingError("an over-long payload is not an object");
    }

    std::string result = compactJSON(shrunk(object, textBudget, false));
    if (result.size() <= bound) return result;

    // Escaping lengthened the texts past the bound: count escaped bytes and
    // lower the budget until the serialisation fits.
    int64_t budget = textBudget;
    for (int attempt = 0; attempt < 16 && budget > -textBudget; ++attempt) {
        result = compactJSON(shrunk(object, budget, true));
        if (result.size() <= bound) return result;
        budget -= static_cast<int64_t>(result.size() - bound);
    }
    nlohmann::json emptied = object;
    for (auto& [key, value] : emptied.items()) {
        if (value.is_string()) value = "";
    }
    result = compactJSON(emptied);
    if (result.size() <= bound) return result;
    throw PayloadEncodingError("the payload does not fit in 2048 bytes");
}

}  // namespace morrowlake
