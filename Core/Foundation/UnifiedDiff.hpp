#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// A unified diff of two texts, line by line.
struct UnifiedDiff {
    static constexpr int contextLines = 3;
    static constexpr size_t maximumDiffedLines = 2000;

    // Empty when both texts have the same lines. Otherwise "--- fromName", "+++ toName", then the
    // hunks, each headed "@@ -a,b +c,d @@" (both counts always written; an empty side starts at
    // the line before it, 0 at the top) with 3 lines of context; hunks whose context would touch
    // or overlap are merged. When either text has more than 2000 lines, one hunk removes every
    // old line and adds every new one. Lines are joined with "\n" (no final line feed).
    static std::string make(std::string_view from, std::string_view to, std::string_view fromName,
                            std::string_view toName);

    // Split at "\n"; a final empty line after a closing line feed is dropped ("" has no lines).
    static std::vector<std::string_view> lines(std::string_view text);
};

}  // namespace morrowlake
