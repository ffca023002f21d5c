#include "Core/Diagnostics/DiagnosticScrubber.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Core/Events/Trim.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"
#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake {

struct DiagnosticScrubber::Expression {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

using Rule = DiagnosticScrubber::Rule;

Rule compiled(const icu::UnicodeString& pattern, std::string replacement, bool caseInsensitive) {
    uint32_t flags = UREGEX_MULTILINE | (caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0);
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> pattern_(icu::RegexPattern::compile(pattern, flags, parseError, status));
    Rule rule;
    rule.replacement = std::move(replacement);
    if (U_SUCCESS(status) && pattern_) {
        auto expression = std::make_shared<DiagnosticScrubber::Expression>();
        expression->pattern = std::move(pattern_);
        rule.expression = std::move(expression);
    }
    return rule;
}

Rule compiled(const char* pattern, std::string replacement) {
    return compiled(icu::UnicodeString::fromUTF8(pattern), std::move(replacement), false);
}

// Every code point as itself: ASCII letters and digits stay, anything else becomes \x{…},
// so no text of a literal (not even "\E") can end the quoting early.
icu::UnicodeString escaped(const std::string& text) {
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString out;
    for (int32_t i = 0; i < source.length();) {
        UChar32 c = source.char32At(i);
        i += U16_LENGTH(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out.append(c);
        } else {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
            out.append(icu::UnicodeString(buffer, -1, icu::UnicodeString::kInvariant));
        }
    }
    return out;
}

icu::UnicodeString apply(const Rule& rule, const icu::UnicodeString& text) {
    if (!rule.expression) return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(rule.expression->pattern->matcher(text, status));
    if (U_FAILURE(status) || !matcher) return text;
    icu::UnicodeString out;
    icu::UnicodeString replacement = icu::UnicodeString::fromUTF8(rule.replacement);
    int32_t last = 0;
    bool changed = false;
    while (matcher->find(status) && U_SUCCESS(status)) {
        int32_t start = matcher->start(status);
        int32_t end = matcher->end(status);
        if (U_FAILURE(status)) break;
        out.append(text, last, start - last);
        out.append(replacement);
        last = end;
        changed = true;
    }
    if (!changed) return text;
    out.append(text, last, text.length() - last);
    return out;
}

icu::UnicodeString applyAll(const std::vector<Rule>& rules, icu::UnicodeString text) {
    for (const Rule& rule : rules) text = apply(rule, text);
    return text;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string composed(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString result = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
    return U_FAILURE(status) ? text : utf8(result);
}

// The name placeholder between two quotation marks, appended in place: g++ 12 takes the move in
// a chain of + on a short string for a write past its end (-Warray-bounds).
std::string quotedNamePlaceholder(const char* open, const char* close) {
    std::string text(open);
    text += DiagnosticScrubber::Placeholder::name;
    text += close;
    return text;
}

}  // namespace

const std::string& DiagnosticScrubber::pathTail() {
    static const std::string tail = R"((?:/[^\s"'<>,;()\[\]{}]*)?)"
                                    R"((?: [^\s"'<>,;()\[\]{}/]+/[^\s"'<>,;()\[\]{}]*)*)"
                                    R"((?=$|[\s"'<>,;()\[\]{}]))";
    return tail;
}

const std::vector<Rule>& DiagnosticScrubber::wholes() {
    static const std::vector<Rule> list = {
        compiled(R"(\b[A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>”’]+)", Placeholder::url),
        compiled(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})", Placeholder::email),
    };
    return list;
}

const std::vector<Rule>& DiagnosticScrubber::rules() {
    static const std::vector<Rule> list = {
        compiled("“[^”]*”", quotedNamePlaceholder("“", "”")),
        compiled("‘[^’]*’", quotedNamePlaceholder("‘", "’")),
        compiled(R"((?:^|(?<=[\s(\[{=:,"']))~?/[^\s"'<>,;()\[\]{}]+(?: [^\s"'<>,;()\[\]{}/]+/[^\s"'<>,;()\[\]{}]*)*)",
                 Placeholder::path),
        compiled(R"(\b[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\b)",
                 Placeholder::identifier),
        compiled(R"(\b[A-Za-z0-9_\-]{32,}\b)", Placeholder::token),
        compiled(R"(\b(?!127\.)(?:[0-9]{1,3}\.){3}[0-9]{1,3}\b)", Placeholder::address),
    };
    return list;
}

DiagnosticScrubber::DiagnosticScrubber(const std::vector<std::string>& literals, const std::string& home,
                                       const std::vector<std::string>& userNames) {
    std::string homeText = platform::text::validUTF8(home);
    std::vector<std::string> candidates{homeText};
    for (const std::string& raw : literals) {
        std::string literal = platform::text::validUTF8(raw);
        candidates.push_back(literal);
        if (!homeText.empty() && literal.size() > homeText.size() && literal.compare(0, homeText.size(), homeText) == 0 &&
            literal[homeText.size()] == '/') {
            // The home's characters are a prefix of the literal's, so dropping its bytes drops them.
            candidates.push_back("~" + literal.substr(homeText.size()));
        }
    }

    struct Value {
        std::string text;
        std::string key;  // canonically composed, for the order
        size_t characters = 0;
    };
    std::vector<Value> values;
    std::set<std::string> seen;
    for (const std::string& candidate : candidates) {
        std::string trimmed = UnicodeTrim::trimmingWhitespaceAndNewlines(candidate);
        size_t characters = Trim::characterCount(trimmed);
        if (characters < minLiteralLength || !seen.insert(trimmed).second) continue;
        values.push_back({trimmed, composed(trimmed), characters});
    }
    std::sort(values.begin(), values.end(), [](const Value& a, const Value& b) {
        if (a.characters != b.characters) return a.characters > b.characters;
        return a.key < b.key;  // UTF-8 byte order is code point order
    });
    icu::UnicodeString tail = icu::UnicodeString::fromUTF8(pathTail());
    for (const Value& value : values) {
        bool isPath = value.text[0] == '/' || value.text[0] == '~';
        icu::UnicodeString pattern = escaped(value.text);
        if (isPath) pattern.append(tail);
        known_.push_back(compiled(pattern, isPath ? Placeholder::path : Placeholder::redacted, true));
    }

    std::vector<std::pair<size_t, std::string>> names;
    std::set<std::string> seenNames;
    for (const std::string& raw : userNames) {
        std::string name = platform::text::validUTF8(raw);
        size_t characters = Trim::characterCount(name);
        if (characters < 3 || !seenNames.insert(name).second) continue;
        names.emplace_back(characters, name);
    }
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [characters, name] : names) {
        icu::UnicodeString pattern("\\b", -1, icu::UnicodeString::kInvariant);
        pattern.append(escaped(name));
        pattern.append(icu::UnicodeString("\\b", -1, icu::UnicodeString::kInvariant));
        known_.push_back(compiled(pattern, Placeholder::user, true));
    }
}

std::string DiagnosticScrubber::scrub(std::string_view text) const {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(platform::text::validUTF8(text));
    value = applyAll(wholes(), value);
    value = applyAll(known_, value);
    value = applyAll(rules(), value);
    value.findAndReplace(icu::UnicodeString(static_cast<UChar>('\n')), icu::UnicodeString(static_cast<UChar>(' ')));
    std::string out = utf8(value);
    if (Trim::characterCount(out) > maxLength) out = Trim::clamp(out, maxLength - 1) + "\u2026";
    return out;
}

std::string DiagnosticScrubber::scrubKnown(std::string_view text) const {
    return utf8(applyAll(known_, icu::UnicodeString::fromUTF8(platform::text::validUTF8(text))));
}

}  // namespace morrowlake
