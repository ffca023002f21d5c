#include "Core/Settings/ExternalAccess.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Core/Foundation/SecureRandom.hpp"

namespace morrowlake {

namespace {

constexpr const char* bullet = "\u2022";

std::string base64URL(const uint8_t* bytes, size_t count) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    out.reserve((count * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        uint32_t n = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    size_t rest = count - i;
    if (rest == 1) {
        uint32_t n = uint32_t(bytes[i]) << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
    } else if (rest == 2) {
        uint32_t n = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
    }
    return out;
}

// Byte offsets where each user-perceived character starts, plus the end.
std::vector<int32_t> characterBoundaries(const icu::UnicodeString& text) {
    std::vector<int32_t> boundaries;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator) {
        // Fall back to code points.
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) boundaries.push_back(i);
        boundaries.push_back(text.length());
        return boundaries;
    }
    iterator->setText(text);
    for (int32_t b = iterator->first(); b != icu::BreakIterator::DONE; b = iterator->next()) boundaries.push_back(b);
    if (boundaries.empty()) boundaries.push_back(0);
    return boundaries;
}

std::string bullets(size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += bullet;
    return out;
}

}  // namespace

std::string ExternalAccess::makeToken() {
    std::array<uint8_t, 32> bytes{};
    SecureRandom::fill(bytes);
    std::string token = base64URL(bytes.data(), bytes.size());
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return token;
}

bool ExternalAccess::constantTimeEquals(std::string_view lhs, std::string_view rhs) {
    const size_t length = std::max(lhs.size(), rhs.size());
    if (length == 0) return true;
    // Both sides padded with zero bytes to the longer length, then compared in full.
    std::vector<unsigned char> left(length, 0), right(length, 0);
    std::copy(lhs.begin(), lhs.end(), left.begin());
    std::copy(rhs.begin(), rhs.end(), right.begin());
    const bool bytesEqual = CRYPTO_memcmp(left.data(), right.data(), length) == 0;
    OPENSSL_cleanse(left.data(), length);
    OPENSSL_cleanse(right.data(), length);
    return bytesEqual & (lhs.size() == rhs.size());
}

std::string ExternalAccess::maskToken(std::string_view token) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(token.data(), int32_t(token.size())));
    std::vector<int32_t> boundaries = characterBoundaries(text);
    const size_t count = boundaries.size() - 1;
    if (count < 13) return bullets(std::max<size_t>(8, count));
    std::string head, tail;
    text.tempSubStringBetween(0, boundaries[4]).toUTF8String(head);
    text.tempSubStringBetween(boundaries[count - 4], text.length()).toUTF8String(tail);
    return head + bullets(8) + tail;
}

}  // namespace morrowlake
