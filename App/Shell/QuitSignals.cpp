#include "App/Shell/QuitSignals.hpp"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "App/Shell/AppTermination.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {
sigset_t quitSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}
}  // namespace

void QuitSignals::block() {
    sigset_t set = quitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool QuitSignals::listen() {
    sigset_t set = quitSignals();
    int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) {
        Log::app().error("Cannot read quit signals (error %d)", {errno});
        return false;
    }
    // Owned by the application object, so it goes (and closes the descriptor) with the loop.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
    QObject::connect(notifier, &QSocketNotifier::activated, [fd] {
        signalfd_siginfo info;
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            Log::app().notice("Quit signal %u received", {info.ssi_signo});
            AppTermination::requestQuit();
        }
    });
    return true;
}

}  // namespace morrowlake
