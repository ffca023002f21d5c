#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morrowlake {

// SplitMix64 over one 64-bit word, and the draws built on it. A value owned by one run and
// passed by reference, so that every draw of the run comes from one sequence in a fixed order.
class DeterministicRandom {
public:
    // The seed is the state, unchanged.
    explicit DeterministicRandom(uint64_t seed) : state_(seed) {}

    // Advances the state by the golden-ratio step and returns the mixed word.
    uint64_t next();
    // A uniform integer in 0 ..< n, n at least 1: the multiply-and-reject method, so a power
    // of two never draws twice.
    uint64_t below(uint64_t n);
    // A uniform real in the closed range [0, 1]: one draw of below(2^53 + 1).
    double unit();
    // The element at index below(size); the list must not be empty.
    template <class Element>
    const Element& pick(const std::vector<Element>& elements) {
        return elements[static_cast<std::size_t>(below(elements.size()))];
    }

    uint64_t state() const { return state_; }

private:
    uint64_t state_;
};

}  // namespace morrowlake
