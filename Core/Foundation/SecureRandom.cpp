#include "Core/Foundation/SecureRandom.hpp"

#include <sys/random.h>

#include <cerrno>
#include <string>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

void SecureRandom::fill(std::span<uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw MorrowlakeError("Could not read random bytes (error " + std::to_string(errno) + ").");
        }
        done += static_cast<size_t>(got);
    }
}

std::vector<uint8_t> SecureRandom::bytes(size_t count) {
    std::vector<uint8_t> result(count);
    fill(result);
    return result;
}

}  // namespace morrowlake
