#include <malloc.h>
#include <signal.h>

#include <QApplication>

#include "App/Shell/DisplayLoss.hpp"
#include "App/Shell/QuitSignals.hpp"
#include "App/UI/MorrowlakeApp.hpp"

int main(int argc, char** argv) {
    // The pools build and free heavy days on many threads; an arena per thread keeps what they
    // freed from going back, so a few minutes of refreshes would hold hundreds of megabytes.
    mallopt(M_ARENA_MAX, 2);
    // A refresh's big buffers (a heavy day's rows, slices and lanes) are mapped and unmapped
    // on their own. Left to glibc, the threshold rises to the largest one freed, and from then
    // on they are cut from the arenas, where the small results made beside them keep the pages
    // resident after they are freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // A write to a peer that went (the X server, a socket) fails with its error instead of
    // ending the process without a word, so a lost display is seen and reported as such.
    // Children we start get the default back.
    ::signal(SIGPIPE, SIG_IGN);
    // Before Qt starts its threads, so the quit signals reach only the signalfd.
    morrowlake::QuitSignals::block();
    // A lost X display ends the process with a status rather than in the platform's exit().
    morrowlake::DisplayLoss::install();
    QApplication application(argc, argv);
    // Closing the window leaves the tray application running; quitting is an explicit request.
    QApplication::setQuitOnLastWindowClosed(false);
    morrowlake::QuitSignals::listen();
    morrowlake::MorrowlakeApp app(argc, argv);
    // The quit path's status: 0 unless a snapshot run could not write every image.
    return QApplication::exec();
}
