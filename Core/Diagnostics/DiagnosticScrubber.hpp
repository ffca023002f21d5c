#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// Replaces personal data in report text with short placeholders: general shapes (addresses,
// e-mail, curly-quoted names, paths, UUIDs, tokens, IPv4) and the caller's known values
// (home, literals from the settings and paths, login names). Immutable; safe on any thread.
class DiagnosticScrubber {
public:
    // A compiled ICU expression (kept out of this header).
    struct Expression;
    struct Rule {
        // Absent when the pattern failed to compile; such a rule is skipped.
        std::shared_ptr<const Expression> expression;
        std::string replacement;  // inserted literally
    };

    struct Placeholder {
        static constexpr const char* path = "\u2039path\u203A";
        static constexpr const char* url = "\u2039url\u203A";
        static constexpr const char* email = "\u2039email\u203A";
        static constexpr const char* name = "\u2039name\u203A";
        static constexpr const char* user = "\u2039user\u203A";
        static constexpr const char* identifier = "\u2039id\u203A";
        static constexpr const char* token = "\u2039token\u203A";
        static constexpr const char* address = "\u2039ip\u203A";
        static constexpr const char* redacted = "\u2039redacted\u203A";
    };

    static constexpr size_t maxLength = 300;
    static constexpr size_t minLiteralLength = 4;

    DiagnosticScrubber(const std::vector<std::string>& literals, const std::string& home,
                       const std::vector<std::string>& userNames);

    // URLs and e-mail addresses, applied first.
    static const std::vector<Rule>& wholes();
    // The six general rules, applied after the known ones.
    static const std::vector<Rule>& rules();
    // Appended to every known path: deeper parts, blank-separated continuations, a delimiter.
    static const std::string& pathTail();

    const std::vector<Rule>& known() const { return known_; }

    // One value: every rule, line feeds to blanks, at most 300 characters.
    std::string scrub(std::string_view text) const;
    // The known rules only, keeping lines and length: for a whole rendered report.
    std::string scrubKnown(std::string_view text) const;

private:
    std::vector<Rule> known_;
};

}  // namespace morrowlake
