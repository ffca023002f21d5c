#pragma once

namespace morrowlake {

// The end of the process when its X display goes away. The platform then calls exit() from
// inside its event loop, whose teardown of static objects races the threads still running (a
// quit under way among them) and can crash; instead the loss is logged and the process ends at
// once with status 1, as the platform would. Every other message goes on to the handler that
// was installed before.
class DisplayLoss {
public:
    static constexpr int exitStatus = 1;

    // Before the QApplication, so a loss at any moment is caught; a second call does nothing.
    static void install();
};

}  // namespace morrowlake
