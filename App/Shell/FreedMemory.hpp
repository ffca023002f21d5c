#pragma once

namespace morrowlake {

// What the process freed, handed back to the system: glibc keeps freed pages resident until
// asked, and a heavy day's previous build freed on a pool thread would otherwise stay beside
// the current one. Safe from any thread; blocks for a few milliseconds, so never on the main
// thread.
class FreedMemory {
public:
    static void giveBack();
};

}  // namespace morrowlake
