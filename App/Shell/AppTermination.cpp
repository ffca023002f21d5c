#include "App/Shell/AppTermination.hpp"

#include <QCoreApplication>
#include <memory>

#include "App/Shell/MainThread.hpp"
#include "App/Shell/MainWindowOpener.hpp"

namespace morrowlake {

namespace {
// Everything here is touched on the main thread only.
struct RunState {
    bool running = false;
    std::vector<AppTermination::Done> waiters;
};
RunState& runState() {
    static RunState state;
    return state;
}

// The work and the limit race; whichever comes first ends the run.
struct ResumeOnce {
    bool claimed = false;
};

void finishRun() {
    auto waiters = std::move(runState().waiters);
    runState().waiters.clear();
    runState().running = false;
    for (auto& waiter : waiters) waiter();
}

void exitNow() { QCoreApplication::exit(0); }
}  // namespace

AppTermination::Work AppTermination::work;
std::chrono::milliseconds AppTermination::limit = AppTermination::defaultLimit;
std::function<void()> AppTermination::exitApplication = exitNow;

void AppTermination::run(Done done) {
    auto& state = runState();
    if (state.running) {
        state.waiters.push_back(std::move(done));
        return;
    }
    if (!work) {
        done();
        return;
    }
    Work action = std::move(work);
    work = nullptr;
    state.running = true;
    state.waiters.push_back(std::move(done));
    auto once = std::make_shared<ResumeOnce>();
    auto resume = [once] {
        if (once->claimed) return;
        once->claimed = true;
        finishRun();
    };
    MainThread::after(limit, resume);
    MainThread::post([action = std::move(action), resume] { action(resume); });
}

bool AppTermination::isRunning() { return runState().running; }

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
    runState() = {};
}

TerminateReply AppDelegate::applicationShouldTerminate(const std::function<void()>& reply) {
    if (!AppTermination::work && !AppTermination::isRunning()) return TerminateReply::terminateNow;
    if (AppTermination::work) log.notice("Quitting: closing the session and flushing the collectors");
    AppTermination::run(reply);
    return TerminateReply::terminateLater;
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows) MainWindowOpener::openMainWindow();
    return true;
}

}  // namespace morrowlake
