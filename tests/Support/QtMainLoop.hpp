#pragma once

// A headless Qt loop for the application's shell tests, with the shell's delays on a manual
// clock so nothing waits on real time.

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <vector>

#include "App/Shell/MainThread.hpp"

namespace morrowlake::testing {

inline QCoreApplication& qtApplication() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    // A view test's QApplication, made first, serves the shell's helpers too.
    static QCoreApplication* application =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *application;
}

// Runs every action queued on the main loop so far, and what those queue in turn (each resumed
// coroutine step is one more turn, so a chain of awaits needs a few dozen).
inline void drainMainLoop() {
    for (int round = 0; round < 64; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class ManualDelays {
public:
    ManualDelays() {
        qtApplication();
        MainThread::setScheduler(scheduler());
    }
    ~ManualDelays() { MainThread::setScheduler(nullptr); }

    // The same clock for a type that is given its timer.
    MainThread::Scheduler scheduler() {
        return [this](std::chrono::milliseconds delay, MainThread::Action action) {
            pending_.push_back({now_ + delay, std::move(action)});
        };
    }

    // Moves the clock on and runs the delays that came due, in order.
    void advance(std::chrono::milliseconds by) {
        now_ += by;
        while (true) {
            auto due = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                if (it->deadline <= now_ && (due == pending_.end() || it->deadline < due->deadline)) due = it;
            }
            if (due == pending_.end()) break;
            auto action = std::move(due->action);
            pending_.erase(due);
            action();
            drainMainLoop();
        }
    }
    size_t pendingCount() const { return pending_.size(); }

private:
    struct Delay {
        std::chrono::milliseconds deadline;
        MainThread::Action action;
    };
    std::chrono::milliseconds now_{0};
    std::vector<Delay> pending_;
};

}  // namespace morrowlake::testing
