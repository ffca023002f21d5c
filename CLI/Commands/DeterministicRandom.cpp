#include "CLI/Commands/DeterministicRandom.hpp"

#include <stdexcept>

namespace morrowlake {

uint64_t DeterministicRandom::next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

uint64_t DeterministicRandom::below(uint64_t n) {
    if (n == 0) throw std::invalid_argument("DeterministicRandom::below needs an upper bound of at least 1");
    unsigned __int128 m = static_cast<unsigned __int128>(next()) * n;
    if (static_cast<uint64_t>(m) < n) {
        const uint64_t t = (0 - n) % n;  // (2^64 - n) mod n
        while (static_cast<uint64_t>(m) < t) m = static_cast<unsigned __int128>(next()) * n;
    }
    return static_cast<uint64_t>(m >> 64);
}

double DeterministicRandom::unit() {
    constexpr uint64_t steps = uint64_t{1} << 53;
    const uint64_t k = below(steps + 1);
    if (k == steps) return 1.0;
    return static_cast<double>(k) * 0x1p-53;
}

}  // namespace morrowlake
