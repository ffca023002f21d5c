#include "Core/CaptureRules/TextFold.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace morrowlake {

namespace {

bool isDash(UChar32 c) {
    // Dash punctuation plus the minus signs, which are math symbols.
    return u_charType(c) == U_DASH_PUNCTUATION || c == 0x2212 || c == 0xFE63 || c == 0xFF0D;
}

bool isSpace(UChar32 c) {
    return u_isUWhiteSpace(c) || c == 0x200B || c == 0xFEFF;
}

}  // namespace

std::string TextFold::fold(std::string_view text) {
    if (text.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* compatFold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    UErrorCode nfdStatus = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(nfdStatus);
    // Invalid UTF-8 has become U+FFFD by now.
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    icu::UnicodeString decomposed;
    if (U_SUCCESS(status) && U_SUCCESS(nfdStatus)) {
        icu::UnicodeString folded = compatFold->normalize(source, status);
        if (U_SUCCESS(status)) decomposed = nfd->normalize(folded, status);
    }
    if (U_FAILURE(status) || U_FAILURE(nfdStatus)) {
        // ICU data missing: a plain case fold still lets matching work.
        decomposed = source.foldCase();
    }

    icu::UnicodeString kept;
    bool pendingSpace = false;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        if (isSpace(c)) {
            pendingSpace = !kept.isEmpty();
            continue;
        }
        if (pendingSpace) {
            kept.append(UChar32(' '));
            pendingSpace = false;
        }
        kept.append(isDash(c) ? UChar32('-') : c);
    }

    UErrorCode composeStatus = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(composeStatus);
    icu::UnicodeString composed = kept;
    if (U_SUCCESS(composeStatus)) {
        icu::UnicodeString normalized = nfc->normalize(kept, composeStatus);
        if (U_SUCCESS(composeStatus)) composed = normalized;
    }
    std::string result;
    composed.toUTF8String(result);
    return result;
}

std::string TextFold::composed(std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return std::string(text);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status) && nfc->quickCheck(source, status) != UNORM_YES && U_SUCCESS(status)) {
        icu::UnicodeString normalized = nfc->normalize(source, status);
        if (U_SUCCESS(status)) source = normalized;
    }
    std::string result;
    source.toUTF8String(result);
    return result;
}

}  // namespace morrowlake
