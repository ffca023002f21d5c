#include "App/Shell/FreedMemory.hpp"

#include <malloc.h>

namespace morrowlake {

void FreedMemory::giveBack() {
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer glibc's allocator holds nothing of ours, and its first use from two
    // threads at once races its own set-up.
    malloc_trim(0);
#endif
}

}  // namespace morrowlake
