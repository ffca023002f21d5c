#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/MainTask.hpp"
#include "App/Shell/Observed.hpp"
#include "Core/Diagnostics/DiagnosticReport.hpp"
#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {


// The general pasteboard, as far as the report uses it.
class TextPasteboard {
public:
    virtual ~TextPasteboard() = default;
    // Clears the pasteboard and puts `text` on it as plain text.
    virtual void copyPlainText(const std::string& text) = 0;
};

// A modal panel where the user places a text file.
class SavePanel {
public:
    struct Request {
        std::string proposedName;
        std::string prompt = "Save";
    };

    virtual ~SavePanel() = default;
    // The chosen location; none when the user cancels.
    virtual std::optional<std::filesystem::path> run(const Request& request) = 0;
};

// The desktop's way to hand a new draft to the mail program; nothing is ever sent from here.
class MailComposer {
public:
    struct Draft {
        std::vector<std::string> recipients;
        std::string subject;
        std::string body;
        std::filesystem::path attachment;

        bool operator==(const Draft&) const = default;
    };

    virtual ~MailComposer() = default;
    // Whether the service exists at all; without it the report offers no e-mail.
    virtual bool isAvailable() const = 0;
    // True when the mail program took the draft.
    virtual MainTask<bool> compose(Draft draft) = 0;
};

// The observable state of one diagnostic report while its sheet is open: the report once made,
// the result line of the last copy, save or e-mail, and the task that makes the report. A report
// outlives its sheet: the task holds the session, so a sheet closed early frees nothing in use.
// Main thread only.
class DiagnosticReportModel : public QObject, public std::enable_shared_from_this<DiagnosticReportModel> {
    Q_OBJECT
public:
    static constexpr const char* copiedMessage = "Copied.";
    static constexpr const char* savedPrefix = "Saved as ";
    static constexpr const char* saveFailedPrefix = "Could not save the report: ";
    static constexpr const char* attachFailedPrefix = "Could not attach the report: ";
    static constexpr const char* draftMadeMessage = "The draft is in your mail program. Nothing is sent until you send it.";
    static constexpr const char* noDraftPrefix =
        "Your mail program can't make a draft here. Save the report and attach it to an email to ";
    static constexpr const char* emailBody = "What happened, and when?\n\n\n";
    static constexpr const char* attachmentFolderName = "Morrowlake diagnostic report";

    // What the session reaches outside itself; an empty one is the standard one.
    struct Services {
        std::shared_ptr<TextPasteboard> pasteboard;
        std::shared_ptr<SavePanel> savePanel;
        std::shared_ptr<MailComposer> mail;
        // XDG_RUNTIME_DIR (the attachment's folder) and TMPDIR; empty: the process's.
        std::optional<Environment> environment;
        // Makes the report when its sheet is first shown; empty: nothing is made then.
        std::function<MainTask<DiagnosticReport>()> makeReport;
    };
    // The process's standard services: the views install the pasteboard and the panel; the mail
    // composer is xdg-email on PATH.
    static Services& standardServices();

    enum class Field { report, message };

    explicit DiagnosticReportModel(Services services = {});
    ~DiagnosticReportModel() override;

    const std::string id;
    Observed<std::optional<DiagnosticReport>> report{[this] { Q_EMIT changed(Field::report); }};
    Observed<std::optional<std::string>> message{[this] { Q_EMIT changed(Field::message); }};
    // The end of the task that makes the report; set once, never cleared.
    std::shared_ptr<MainEvent> loading;

    // Makes the report once; a second call returns at once, without waiting for the first.
    MainTask<void> load(std::function<MainTask<DiagnosticReport>()> make);
    // The sheet is on screen: makes the report with the given maker unless it is made or under way.
    void shown();
    void copy();
    void save();
    MainTask<void> email();
    // Whether "Email…" is offered: the desktop has a way to make a draft.
    bool canEmail() const;

    // The folder the last e-mail attempt wrote its attachment in; empty before one.
    const std::filesystem::path& attachmentFolder() const { return attachmentFolder_; }

Q_SIGNALS:
    void changed(morrowlake::DiagnosticReportModel::Field field);

private:
    static MainTask<void> make(std::shared_ptr<DiagnosticReportModel> session,
                               std::function<MainTask<DiagnosticReport>()> make, std::shared_ptr<MainEvent> ended);
    // Writes the report where the mail program can attach it; throws.
    std::filesystem::path attachment(const DiagnosticReport& report);
    Environment environment() const;
    std::shared_ptr<TextPasteboard> pasteboard() const;
    std::shared_ptr<SavePanel> savePanel() const;
    std::shared_ptr<MailComposer> mail() const;

    Services services_;
    std::filesystem::path attachmentFolder_;
};

}  // namespace morrowlake
