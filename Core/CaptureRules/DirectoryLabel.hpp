#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morrowlake {

// How watched folders are compared and labelled.
struct DirectoryLabel {
    // Stands for a watched root's own directory.
    static constexpr const char* rootItself = ".";

    // "~" expanded when the text is not clean, then tabs and Unicode space separators trimmed
    // from both ends, then trailing slashes removed. Blank gives "".
    static std::string normalize(std::string_view path);

    // Each distinct root text (as passed) to its label: the shortest run of trailing components
    // of its normalised path that no root with another normalised path ends with; "/" for a
    // root without components; the whole normalised path when no run is unique. A blank root
    // gets no entry.
    static std::map<std::string, std::string> prefixes(const std::vector<std::string>& roots);

    // One display label per (root, folder below it) pair, in order.
    static std::vector<std::string> labels(const std::vector<std::pair<std::string, std::string>>& pairs);

    // Tabs and Unicode space separators trimmed from both ends.
    static std::string trimmingHorizontalWhitespace(std::string_view text);
};

}  // namespace morrowlake
