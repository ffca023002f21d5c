#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace morrowlake {

// Whether a path component looks machine-made (hashes, identifiers, timestamps, temp names),
// so place paths can drop it.
struct GeneratedName {
    // `bytes[start, end)` is the component; `dot` the index in `bytes` of its last "."
    // (searched from its second byte on); `isLeaf` true for the last component, whose
    // extension shorter than 14 bytes is left out of the test.
    static bool isGenerated(std::string_view bytes, size_t start, size_t end, std::optional<size_t> dot, bool isLeaf);

    // The same for one component on its own, finding the dot itself.
    static bool isGenerated(std::string_view component, bool isLeaf);
};

}  // namespace morrowlake
