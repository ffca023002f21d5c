#include "Core/Foundation/UnifiedDiff.hpp"

#include <algorithm>
#include <cstdint>

namespace morrowlake {

std::vector<std::string_view> UnifiedDiff::lines(std::string_view text) {
    std::vector<std::string_view> result;
    if (text.empty()) return result;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            result.push_back(text.substr(start));
            break;
        }
        result.push_back(text.substr(start, end - start));
        start = end + 1;
        if (start == text.size()) break;  // the empty line after a closing line feed
    }
    return result;
}

namespace {

enum class Op : uint8_t { keep, remove, add };

struct Edit {
    Op op;
    size_t oldIndex;  // the old line (keep, remove)
    size_t newIndex;  // the new line (keep, add)
};

// A shortest edit script: common prefix and suffix, and a longest common subsequence of the
// middle; within a change, removals come before additions.
std::vector<Edit> editScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
        ++suffix;
    }
    const size_t n = a.size() - prefix - suffix;
    const size_t m = b.size() - prefix - suffix;

    // table[i][j]: the longest common subsequence of a[prefix+i…] and b[prefix+j…].
    std::vector<uint16_t> table((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> uint16_t& { return table[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            if (a[prefix + i] == b[prefix + j]) at(i, j) = static_cast<uint16_t>(at(i + 1, j + 1) + 1);
            else at(i, j) = std::max(at(i + 1, j), at(i, j + 1));
        }
    }

    std::vector<Edit> edits;
    for (size_t k = 0; k < prefix; ++k) edits.push_back({Op::keep, k, k});
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[prefix + i] == b[prefix + j]) {
            edits.push_back({Op::keep, prefix + i, prefix + j});
            ++i;
            ++j;
        } else if (j == m || (i < n && at(i + 1, j) >= at(i, j + 1))) {
            edits.push_back({Op::remove, prefix + i, prefix + j});
            ++i;
        } else {
            edits.push_back({Op::add, prefix + i, prefix + j});
            ++j;
        }
    }
    for (size_t k = 0; k < suffix; ++k) {
        edits.push_back({Op::keep, a.size() - suffix + k, b.size() - suffix + k});
    }
    return edits;
}

std::string range(size_t start, size_t count) {
    // 1-based first line; an empty range names the line before it.
    size_t first = count == 0 ? start : start + 1;
    return std::to_string(first) + "," + std::to_string(count);
}

std::string header(size_t oldStart, size_t oldCount, size_t newStart, size_t newCount) {
    return "@@ -" + range(oldStart, oldCount) + " +" + range(newStart, newCount) + " @@";
}

void append(std::string& out, char mark, std::string_view line) {
    out += '\n';
    out += mark;
    out += line;
}

}  // namespace

std::string UnifiedDiff::make(std::string_view from, std::string_view to, std::string_view fromName,
                              std::string_view toName) {
    std::vector<std::string_view> a = lines(from);
    std::vector<std::string_view> b = lines(to);
    if (a == b) return "";

    std::string out = "--- " + std::string(fromName) + "\n+++ " + std::string(toName);

    if (a.size() > maximumDiffedLines || b.size() > maximumDiffedLines) {
        out += '\n';
        out += header(0, a.size(), 0, b.size());
        for (std::string_view line : a) append(out, '-', line);
        for (std::string_view line : b) append(out, '+', line);
        return out;
    }

    std::vector<Edit> edits = editScript(a, b);
    const size_t context = static_cast<size_t>(contextLines);
    size_t index = 0;
    while (index < edits.size()) {
        // The next change.
        size_t firstChange = index;
        while (firstChange < edits.size() && edits[firstChange].op == Op::keep) ++firstChange;
        if (firstChange == edits.size()) break;
        size_t hunkStart = firstChange >= context ? firstChange - context : 0;
        hunkStart = std::max(hunkStart, index == 0 ? size_t(0) : index);
        // Extend while the gap of kept lines to the next change is at most twice the context.
        size_t lastChange = firstChange;
        size_t scan = firstChange;
        for (;;) {
            while (scan < edits.size() && edits[scan].op != Op::keep) lastChange = scan++;
            size_t keptRun = scan;
            while (keptRun < edits.size() && edits[keptRun].op == Op::keep) ++keptRun;
            if (keptRun == edits.size() || keptRun - scan > 2 * context) break;
            scan = keptRun;
        }
        size_t hunkEnd = std::min(edits.size(), lastChange + 1 + context);

        size_t oldStart = edits[hunkStart].oldIndex;
        size_t newStart = edits[hunkStart].newIndex;
        size_t oldCount = 0, newCount = 0;
        for (size_t k = hunkStart; k < hunkEnd; ++k) {
            if (edits[k].op != Op::add) ++oldCount;
            if (edits[k].op != Op::remove) ++newCount;
        }
        out += '\n';
        out += header(oldStart, oldCount, newStart, newCount);
        for (size_t k = hunkStart; k < hunkEnd; ++k) {
            const Edit& edit = edits[k];
            switch (edit.op) {
                case Op::keep: append(out, ' ', a[edit.oldIndex]); break;
                case Op::remove: append(out, '-', a[edit.oldIndex]); break;
                case Op::add: append(out, '+', b[edit.newIndex]); break;
            }
        }
        index = hunkEnd;
    }
    return out;
}

}  // namespace morrowlake
