#include "App/Shell/AppTermination.hpp"

#include <QCoreApplication>
#include <exception>
#include <memory>

#include "App/Shell/MainThread.hpp"
#include "App/Shell/MainWindowOpener.hpp"

namespace morrowlake {

namespace {
// The work and the limit race; whichever comes first ends the run and wakes everyone waiting
// for it. Main thread only, so the race needs no lock.
struct ResumeOnce {
    bool claimed = false;
    MainEvent finished;
};

// The run under way; null before the first request and once it has ended.
std::shared_ptr<ResumeOnce>& currentRun() {
    static std::shared_ptr<ResumeOnce> run;
    return run;
}

void resume(const std::shared_ptr<ResumeOnce>& once) {
    if (once->claimed) return;
    once->claimed = true;
    if (currentRun() == once) currentRun() = nullptr;
    once->finished.set();
}

// Holds the action for as long as its task runs: the limit may end the run first.
MainTask<void> awaitWork(AppTermination::Work action, std::shared_ptr<ResumeOnce> once) {
    try {
        co_await action();
    } catch (...) {
        Log::app().failure("The quit work failed", std::current_exception());
    }
    resume(once);
}

MainTask<void> shutdownAfterStartUp(std::shared_ptr<MainEvent> started, AppTermination::Work shutdown) {
    co_await started->wait();
    co_await shutdown();
}

// Not built inside the launch coroutine: its captures must not come from that frame's temporaries.
AppTermination::Work quitWork(std::shared_ptr<MainEvent> started, AppTermination::Work shutdown) {
    return [started = std::move(started), shutdown = std::move(shutdown)] {
        return shutdownAfterStartUp(started, shutdown);
    };
}

MainTask<void> replyAfterRun(std::function<void()> reply) {
    co_await AppTermination::run();
    reply();
}

void exitNow() { QCoreApplication::exit(AppTermination::exitCode); }
}  // namespace

AppTermination::Work AppTermination::work;
std::chrono::milliseconds AppTermination::limit = AppTermination::defaultLimit;
std::function<void()> AppTermination::exitApplication = exitNow;
int AppTermination::exitCode = 0;

MainTask<void> AppTermination::launch(Work shutdown, Work bootstrap) {
    auto started = std::make_shared<MainEvent>();
    work = quitWork(started, std::move(shutdown));
    std::exception_ptr failure;
    try {
        co_await bootstrap();
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed start-up still lets the quit work go on to the shutdown.
    started->set();
    if (failure) std::rethrow_exception(failure);
}

MainTask<void> AppTermination::run() {
    std::shared_ptr<ResumeOnce> once = currentRun();
    if (!once) {
        if (!work) co_return;
        Work action = std::move(work);
        work = nullptr;
        once = std::make_shared<ResumeOnce>();
        currentRun() = once;
        // Nothing cancels the loser: a late timer or a late work finds the run claimed.
        MainThread::after(limit, [once] { resume(once); });
        MainTask<void>::startDetached(awaitWork(std::move(action), once));
    }
    co_await once->finished.wait();
}

bool AppTermination::isRunning() { return currentRun() != nullptr; }

void AppTermination::requestQuit() { MainThread::post([] { terminate(); }); }

void AppTermination::terminate() {
    static AppDelegate delegate;
    auto reply = [] {
        if (exitApplication) exitApplication();
    };
    if (delegate.applicationShouldTerminate(reply) == TerminateReply::terminateNow) reply();
}

void AppTermination::resetForTesting() {
    work = nullptr;
    limit = defaultLimit;
    exitApplication = exitNow;
    exitCode = 0;
    currentRun() = nullptr;
}

TerminateReply AppDelegate::applicationShouldTerminate(const std::function<void()>& reply) {
    if (!AppTermination::work && !AppTermination::isRunning()) return TerminateReply::terminateNow;
    if (AppTermination::work) log.notice("Quitting: closing the session and flushing the collectors");
    MainTask<void>::startDetached(replyAfterRun(reply));
    return TerminateReply::terminateLater;
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows) MainWindowOpener::openMainWindow();
    return true;
}

}  // namespace morrowlake
