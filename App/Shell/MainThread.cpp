#include "App/Shell/MainThread.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace morrowlake {

namespace {
MainThread::Scheduler& scheduler() {
    static MainThread::Scheduler value;
    return value;
}
}  // namespace

void MainThread::post(Action action) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

void MainThread::after(std::chrono::milliseconds delay, Action action) {
    if (scheduler()) {
        scheduler()(delay, std::move(action));
        return;
    }
    QTimer::singleShot(delay, QCoreApplication::instance(), std::move(action));
}

void MainThread::setScheduler(Scheduler value) { scheduler() = std::move(value); }

}  // namespace morrowlake
