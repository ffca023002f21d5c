#include "App/Diagnostics/XdgEmail.hpp"

#include <QProcess>
#include <QStringList>

#include <unistd.h>

#include <coroutine>
#include <memory>
#include <sstream>

#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

// Goes on once the process has ended, or at once when it never started.
struct ProcessEnd {
    QProcess& process;

    bool await_ready() const { return process.state() == QProcess::NotRunning; }
    void await_suspend(std::coroutine_handle<> waiter) {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [waiter, resumed] {
            if (std::exchange(*resumed, true)) return;
            detail::resumeOnMainLoop(waiter);
        };
        QObject::connect(&process, &QProcess::finished, &process, resume);
        QObject::connect(&process, &QProcess::errorOccurred, &process, [resume](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) resume();
        });
    }
    void await_resume() const noexcept {}
};

// Outside the coroutine: g++ 12 mishandles an argument list built inside a coroutine body.
void logNotStarted(const QProcess& process) {
    Log::app().error("xdg-email did not start: %{public}s", {process.errorString().toStdString()});
}

void logNoDraft(const QProcess& process) {
    Log::app().notice("xdg-email made no draft (exit status %{public}s)", {std::to_string(process.exitCode())});
}

}  // namespace

XdgEmail::XdgEmail(Environment environment) : environment_(std::move(environment)) {}

std::optional<std::filesystem::path> XdgEmail::locate(const Environment& environment) {
    const auto path = environment.find("PATH");
    if (path == environment.end()) return std::nullopt;
    std::istringstream folders(path->second);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty or relative entry would name the working folder: never run from there.
        if (folder.empty() || folder.front() != '/') continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / programName;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<std::string> XdgEmail::arguments(const Draft& draft) {
    std::vector<std::string> words{"--subject", draft.subject, "--body", draft.body};
    if (!draft.attachment.empty()) {
        words.push_back("--attach");
        words.push_back(draft.attachment.string());
    }
    for (const std::string& recipient : draft.recipients) words.push_back(recipient);
    return words;
}

bool XdgEmail::isAvailable() const { return locate(environment_).has_value(); }

MainTask<bool> XdgEmail::compose(Draft draft) {
    const std::optional<std::filesystem::path> program = locate(environment_);
    if (!program) co_return false;
    QStringList words;
    for (const std::string& word : arguments(draft)) words.push_back(QString::fromStdString(word));
    auto process = std::make_unique<QProcess>();
    process->setProgram(QString::fromStdString(program->string()));
    process->setArguments(words);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    co_await ProcessEnd{*process};
    if (process->error() == QProcess::FailedToStart) {
        logNotStarted(*process);
        co_return false;
    }
    const bool performed = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!performed) logNoDraft(*process);
    co_return performed;
}

}  // namespace morrowlake
