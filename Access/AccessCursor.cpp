#include "Access/AccessCursor.hpp"

#include <charconv>
#include <optional>
#include <vector>

#include "Access/AccessError.hpp"
#include "Core/Events/Event.hpp"

namespace morrowlake {

namespace {

// from_chars takes neither "+" nor white space and stops at the first foreign character, so
// the piece is checked whole first.
std::optional<int64_t> signedDecimal(std::string_view piece) {
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    if (piece.empty()) return std::nullopt;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Parse with the sign so that -9223372036854775808 fits.
    std::string text = negative ? "-" + std::string(piece) : std::string(piece);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string AccessCursor::make(int64_t ts, int64_t id) { return std::to_string(ts) + "." + std::to_string(id); }

std::string AccessCursor::make(const Event& event) { return make(event.ts, event.id.value_or(0)); }

AccessCursor::Position AccessCursor::parse(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size() && pieces.size() <= 2) {
        size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) dot = text.size();
        if (dot > start) pieces.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    if (pieces.size() == 2) {
        std::optional<int64_t> ts = signedDecimal(pieces[0]), id = signedDecimal(pieces[1]);
        if (ts && id) return Position{*ts, *id};
    }
    std::string message = "cursor must be the `next_cursor` from a previous call, got “";
    message += AccessError::shown(text);
    message += "”.";
    throw AccessError::badArgument(std::move(message));
}

}  // namespace morrowlake
