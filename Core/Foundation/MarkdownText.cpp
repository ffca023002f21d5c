#include "Core/Foundation/MarkdownText.hpp"

#include <algorithm>
#include <cstddef>

namespace morrowlake {

std::string MarkdownText::oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back(' ');
        } else if (c == '\n') {
            out.push_back(' ');
        } else if (text.substr(i, 2) == "\xC2\x85") {  // U+0085
            out.push_back(' ');
            ++i;
        } else if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9") {  // U+2028, U+2029
            out.push_back(' ');
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string MarkdownText::codeSpan(std::string_view text) {
    const std::string line = oneLine(text);
    size_t longest = 0;
    size_t run = 0;
    for (char c : line) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const std::string fence(longest + 1, '`');
    // CommonMark strips one space from each end only when both are there, so pad both.
    const bool pad = !line.empty() && (line.front() == '`' || line.back() == '`');
    const std::string inner = pad ? " " + line + " " : line;
    return fence + inner + fence;
}

}  // namespace morrowlake
