#pragma once

#include <string>
#include <string_view>

namespace morrowlake {

// Stored texts placed into a Markdown document, so that no stored text can change the
// document's structure (start a heading, end a list, close a code span).
struct MarkdownText {
    // Each line break (CR LF, CR, LF, U+0085, U+2028, U+2029) becomes one space.
    static std::string oneLine(std::string_view text);
    // The text on one line as a code span: a backtick fence one longer than the text's longest
    // backtick run, and a space inside each fence when the text begins or ends with a backtick.
    static std::string codeSpan(std::string_view text);
};

}  // namespace morrowlake
