#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace morrowlake {

// Random bytes from getrandom(2).
struct SecureRandom {
    static void fill(std::span<uint8_t> bytes);
    static std::vector<uint8_t> bytes(size_t count);
};

}  // namespace morrowlake
