#pragma once

#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>

#include "App/Diagnostics/DiagnosticReportModel.hpp"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

namespace morrowlake {

class WrapLabel;

// The general pasteboard of the desktop: the clipboard, as plain text.
class ClipboardPasteboard final : public TextPasteboard {
public:
    void copyPlainText(const std::string& text) override;
};

// A modal file dialog for a text file, with the proposed name filled in; new folders may be made.
class FileDialogSavePanel final : public SavePanel {
public:
    std::optional<std::filesystem::path> run(const Request& request) override;
};

// The diagnostic report of one session, shown as a sheet: what it leaves out, the report (or the
// progress while it is made), and copy, save, e-mail and Done. Its session makes the report when
// the sheet is first shown, and outlives it. It closes through the view environment's dismiss action.
class DiagnosticReportSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 720;
    static constexpr int height = 520;

    explicit DiagnosticReportSheet(std::shared_ptr<DiagnosticReportModel> session, QWidget* parent = nullptr);

    const std::shared_ptr<DiagnosticReportModel> session;

    // The explanation, with the support address.
    static QString explanation();

    WrapLabel* explanationLabel() const { return explanation_; }
    QWidget* progress() const { return progress_; }
    QPlainTextEdit* reportText() const { return text_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* saveButton() const { return save_; }
    // Hidden while the desktop offers no way to make a mail draft.
    QPushButton* emailButton() const { return email_; }
    QLabel* messageLine() const { return message_; }
    QPushButton* doneButton() const { return done_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSession();

    QStackedLayout* area_;
    WrapLabel* explanation_;
    QWidget* progress_;
    QPlainTextEdit* text_;
    QPushButton* copy_;
    QPushButton* save_;
    QPushButton* email_;
    QLabel* message_;
    QPushButton* done_;
    bool shownOnce_ = false;
};

}  // namespace morrowlake
