#pragma once

// Turning the Qt loop until pool work done on real threads has come back. The loop sleeps in
// its event wait (a 10 ms tick wakes it), so a loaded machine only makes a test slower; the
// turn bound only ends a hung test, it asserts nothing about time.

#include <QCoreApplication>
#include <QTimer>

#include <functional>

#include "App/Shell/MainTask.hpp"

namespace morrowlake::testing {

inline void turnUntil(const std::function<bool()>& done) {
    QTimer tick;
    tick.start(10);
    for (int turn = 0; turn < 6000 && !done(); ++turn) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

inline MainTask<void> settingFlag(MainTask<void> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

// Whether the task ended.
[[nodiscard]] inline bool runToEnd(MainTask<void> task) {
    bool done = false;
    MainTask<void>::startDetached(settingFlag(std::move(task), &done));
    turnUntil([&done] { return done; });
    return done;
}

}  // namespace morrowlake::testing
