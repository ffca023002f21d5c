#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

// What a text holds on the heap beyond its own object, as the caches' byte bounds count it:
// nothing while it fits the small-string buffer.
inline std::size_t heapBytes(const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; }
inline std::size_t heapBytes(const std::optional<std::string>& text) { return text ? heapBytes(*text) : 0; }
// A list of texts: its buffer and each text's own.
inline std::size_t heapBytes(const std::vector<std::string>& texts) {
    std::size_t bytes = texts.capacity() * sizeof(std::string);
    for (const std::string& text : texts) bytes += heapBytes(text);
    return bytes;
}

}  // namespace morrowlake
