#include "App/Diagnostics/DiagnosticReportModel.hpp"

#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <utility>

#include "App/Diagnostics/XdgEmail.hpp"
#include "App/Diagnostics/SupportContact.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/FilePermissions.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The folder must be ours alone before a report goes in: a real folder (a link is refused, never
// followed), owned by this user, mode 0700.
void checkPrivate(const fs::path& folder) {
    const Descriptor opened{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (opened.fd < 0) throw FileError::fromErrno(folder, errno, "Could not open");
    struct stat status {};
    if (::fstat(opened.fd, &status) != 0) throw FileError::fromErrno(folder, errno, "Could not inspect");
    if (status.st_uid != ::geteuid()) {
        throw FileError(folder, EPERM, "The folder " + folder.string() + " belongs to another user.");
    }
    // A umask may have taken bits away; the folder is ours, so set them again.
    if ((status.st_mode & 07777) != FilePermissions::directoryMode &&
        ::fchmod(opened.fd, FilePermissions::directoryMode) != 0) {
        throw FileError::fromErrno(folder, errno, "Could not restrict");
    }
}

std::string valueOf(const Environment& environment, const char* name) {
    const auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
}

void logLoadFailure(const std::exception_ptr& failure) { Log::app().failure("The diagnostic report failed", failure); }

void logFailure(const char* what, const std::exception_ptr& failure) { Log::app().failure(what, failure); }

}  // namespace

DiagnosticReportModel::Services& DiagnosticReportModel::standardServices() {
    static Services services;
    return services;
}

DiagnosticReportModel::DiagnosticReportModel(Services services)
    : id(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()), services_(std::move(services)) {}

DiagnosticReportModel::~DiagnosticReportModel() = default;

Environment DiagnosticReportModel::environment() const {
    if (services_.environment) return *services_.environment;
    if (standardServices().environment) return *standardServices().environment;
    return processEnvironment();
}

std::shared_ptr<TextPasteboard> DiagnosticReportModel::pasteboard() const {
    return services_.pasteboard ? services_.pasteboard : standardServices().pasteboard;
}

std::shared_ptr<SavePanel> DiagnosticReportModel::savePanel() const {
    return services_.savePanel ? services_.savePanel : standardServices().savePanel;
}

std::shared_ptr<MailComposer> DiagnosticReportModel::mail() const {
    if (services_.mail) return services_.mail;
    if (standardServices().mail) return standardServices().mail;
    return std::make_shared<XdgEmail>(environment());
}

MainTask<void> DiagnosticReportModel::load(std::function<MainTask<DiagnosticReport>()> makeReport) {
    if (report.get() || loading) co_return;
    loading = std::make_shared<MainEvent>();
    std::shared_ptr<MainEvent> ended = loading;
    // The task holds the session: a sheet closed meanwhile frees nothing the task still uses.
    std::shared_ptr<DiagnosticReportModel> held = weak_from_this().lock();
    MainTask<void>::startDetached(make(std::move(held), std::move(makeReport), ended));
    if (!ended->isSet()) co_await ended->wait();
}

MainTask<void> DiagnosticReportModel::make(std::shared_ptr<DiagnosticReportModel> session,
                                             std::function<MainTask<DiagnosticReport>()> makeReport,
                                             std::shared_ptr<MainEvent> ended) {
    std::exception_ptr failure;
    try {
        MainTask<DiagnosticReport> making = makeReport();
        DiagnosticReport made = co_await std::move(making);
        if (session) session->report = std::move(made);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logLoadFailure(failure);
    ended->set();
}

void DiagnosticReportModel::shown() {
    if (services_.makeReport) MainTask<void>::startDetached(load(services_.makeReport));
}

void DiagnosticReportModel::copy() {
    if (!report.get()) return;
    const std::shared_ptr<TextPasteboard> board = pasteboard();
    if (!board) return;
    board->copyPlainText(report.get()->text);
    message = std::string(copiedMessage);
}

void DiagnosticReportModel::save() {
    if (!report.get()) return;
    const std::shared_ptr<SavePanel> panel = savePanel();
    if (!panel) return;
    const std::optional<fs::path> chosen = panel->run({report.get()->fileName(), "Save"});
    if (!chosen) return;
    try {
        AtomicFile::write(*chosen, report.get()->text);
        message = savedPrefix + chosen->filename().string() + ".";
    } catch (...) {
        logFailure("Could not save the diagnostic report", std::current_exception());
        message = saveFailedPrefix + describe(std::current_exception());
    }
}

bool DiagnosticReportModel::canEmail() const {
    const std::shared_ptr<MailComposer> composer = mail();
    return composer && composer->isAvailable();
}

MainTask<void> DiagnosticReportModel::email() {
    if (!report.get()) co_return;
    const std::shared_ptr<MailComposer> composer = mail();
    if (!composer || !composer->isAvailable()) co_return;
    // Kept while the mail program decides, when the session is shared.
    const std::shared_ptr<DiagnosticReportModel> held = weak_from_this().lock();
    fs::path file;
    std::exception_ptr failure;
    try {
        file = attachment(*report.get());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure("Could not attach the diagnostic report", failure);
        message = attachFailedPrefix + describe(failure);
        co_return;
    }
    const std::string address = SupportContact::email();
    MailComposer::Draft draft{{address}, "Morrowlake " + AppVersion::shortVersion() + ": diagnostic report", emailBody,
                              file};
    MainTask<bool> composing = composer->compose(std::move(draft));
    const bool performed = co_await std::move(composing);
    message = performed ? std::string(draftMadeMessage) : std::string(noDraftPrefix) + address + ".";
}

fs::path DiagnosticReportModel::attachment(const DiagnosticReport& made) {
    const Environment given = environment();
    const std::string runtime = valueOf(given, "XDG_RUNTIME_DIR");
    std::error_code error;
    fs::path folder;
    if (!runtime.empty() && runtime.front() == '/' && fs::is_directory(runtime, error)) {
        // The user's own 0700 folder; the fixed name inside it cannot be taken by anyone else.
        folder = fs::path(runtime) / attachmentFolderName;
        fs::remove_all(folder, error);
        if (::mkdir(folder.c_str(), FilePermissions::directoryMode) != 0) {
            throw FileError::fromErrno(folder, errno, "Could not create");
        }
    } else {
        // A shared temporary folder: a fresh, unguessable folder each time, the last one removed.
        if (!attachmentFolder_.empty()) fs::remove_all(attachmentFolder_, error);
        std::string temporary = valueOf(given, "TMPDIR");
        if (temporary.empty() || temporary.front() != '/') temporary = "/tmp";
        std::string pattern = (fs::path(temporary) / (std::string(attachmentFolderName) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw FileError::fromErrno(pattern, errno, "Could not create");
        folder = pattern;
    }
    attachmentFolder_ = folder;
    checkPrivate(folder);
    const fs::path file = folder / made.fileName();
    AtomicFile::write(file, made.text, FilePermissions::fileMode);
    FilePermissions::restrict(file);
    return file;
}

}  // namespace morrowlake
