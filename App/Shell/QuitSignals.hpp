#pragma once

#include <memory>

class QSocketNotifier;

namespace morrowlake {

// SIGTERM, SIGINT and SIGHUP as quit requests on the Qt loop, read through a signalfd. Fatal
// signals keep their default action so crashes are still recorded.
class QuitSignals {
public:
    // Blocks the three signals in this thread, so call it before any other thread starts.
    static void block();
    // Starts reading them on the main loop; each one goes through AppTermination::requestQuit.
    static bool listen();
};

}  // namespace morrowlake
