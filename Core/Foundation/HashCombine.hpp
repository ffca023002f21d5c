#pragma once

#include <cstddef>

namespace morrowlake {

// Folds `value` into `seed`: the usual combine with the 64-bit golden-ratio constant, for the
// hashes of our value types and for the stamps kept across runs (so its results never change).
constexpr std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace morrowlake
