#include "App/UI/Settings/About/DiagnosticReportSheet.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "App/Diagnostics/SupportContact.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/MaterialPainter.hpp"
#include "App/UI/Kit/Pasteboard.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "App/UI/Kit/WrapLabel.hpp"

namespace morrowlake {

namespace {

constexpr int margin = 20;
constexpr int rowSpacing = 12;
constexpr int itemSpacing = 8;
constexpr int textMargin = 12;
constexpr qreal cornerRadius = 6;


// The report's rounded panel: the secondary background, outlined inside by a separator line.
class ReportArea final : public QWidget {
public:
    explicit ReportArea(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF inside = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(inside, cornerRadius, cornerRadius);
        QColor fill = Appearance::text();
        fill.setAlphaF(Appearance::isDark() ? 0.06 : 0.04);
        painter.fillPath(path, Appearance::windowBackground());
        painter.fillPath(path, fill);
        painter.setPen(QPen(Appearance::label(Appearance::Label::quaternary), 1));
        painter.drawPath(path);
    }
};

QPushButton* action(const QString& title, std::string_view symbol, const QString& label, QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    made->setIcon(SymbolIcon::icon(symbol, [] { return Appearance::label(Appearance::Label::primary); }));
    made->setAutoDefault(false);
    made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility{{}, label, {}, {}}.applyTo(made);
    return made;
}

void secondary(QWidget* view) { foregroundStyle(view, Appearance::Label::secondary); }


}  // namespace

void ClipboardPasteboard::copyPlainText(const std::string& text) { Pasteboard::copy(QString::fromStdString(text)); }

std::optional<std::filesystem::path> FileDialogSavePanel::run(const Request& request) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter("Text files (*.txt)");
    dialog.setDefaultSuffix("txt");
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    dialog.selectFile(QString::fromStdString(request.proposedName));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

QString DiagnosticReportSheet::explanation() {
    return qtText("Made on this computer and not sent anywhere. It leaves out window titles, website addresses, file and "
                 "folder names, prompts, Wi-Fi names and your computer's name. ") +
           QString::fromStdString("Read it, then send it to " + SupportContact::email() + " if you would like help.");
}

DiagnosticReportSheet::DiagnosticReportSheet(std::shared_ptr<DiagnosticReportModel> session, QWidget* parent)
    : QWidget(parent), session(std::move(session)) {
    setObjectName("diagnostic-report-sheet");
    setFixedSize(width, height);
    // The desktop's pasteboard and file dialog for every session from now on.
    DiagnosticReportModel::Services& standard = DiagnosticReportModel::standardServices();
    if (!standard.pasteboard) standard.pasteboard = std::make_shared<ClipboardPasteboard>();
    if (!standard.savePanel) standard.savePanel = std::make_shared<FileDialogSavePanel>();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(rowSpacing);

    auto* title = new QLabel("Diagnostic report", this);
    QFont titleFont = TextStyle::font(TextStyle::title2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title);

    explanation_ = new WrapLabel(explanation(), this);
    explanation_->setFont(TextStyle::font(TextStyle::callout));
    secondary(explanation_);
    layout->addWidget(explanation_);

    auto* area = new ReportArea(this);
    area_ = new QStackedLayout(area);
    area_->setContentsMargins(1, 1, 1, 1);

    progress_ = new QWidget(area);
    auto* progressColumn = new QVBoxLayout(progress_);
    progressColumn->setSpacing(itemSpacing);
    progressColumn->addStretch(1);
    auto* spinner = new QProgressBar(progress_);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 6);
    progressColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    const QString making = "Making the report. Reading this run's log takes a few seconds.";
    auto* makingLabel = new QLabel(making, progress_);
    makingLabel->setFont(TextStyle::font(TextStyle::callout));
    makingLabel->setAlignment(Qt::AlignCenter);
    secondary(makingLabel);
    progressColumn->addWidget(makingLabel, 0, Qt::AlignHCenter);
    progressColumn->addStretch(1);
    // Read as one element.
    Accessibility{{}, making, {}, {}}.applyTo(progress_);
    area_->addWidget(progress_);

    text_ = new QPlainTextEdit(area);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setFont(TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text_->document()->setDocumentMargin(textMargin);
    // The panel shows through; the text follows the appearance.
    MaterialPainter::showThrough(text_);
    foregroundStyle(text_, Appearance::Label::primary);
    Accessibility{{}, "Diagnostic report text", {}, {}}.applyTo(text_);
    area_->addWidget(text_);
    layout->addWidget(area, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(itemSpacing);
    copy_ = action("Copy", "doc.on.doc", "Copy the report", this);
    save_ = action("Save\u2026", "square.and.arrow.down", "Save the report as a text file", this);
    email_ = action("Email\u2026", "envelope", qtText("Make a mail draft to support with the report attached"), this);
    for (QPushButton* button : {copy_, save_, email_}) actions->addWidget(button, 0, Qt::AlignVCenter);
    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setFont(Typography::caption());
    message_->setMaximumHeight(QFontMetrics(Typography::caption()).lineSpacing() * 2 + 2);
    secondary(message_);
    actions->addWidget(message_, 1, Qt::AlignVCenter);
    actions->addStretch(0);
    done_ = new QPushButton("Done", this);
    done_->setDefault(true);
    done_->setAutoDefault(true);
    Accessibility{{}, "Close the diagnostic report", {}, {}}.applyTo(done_);
    actions->addWidget(done_, 0, Qt::AlignVCenter);
    layout->addLayout(actions);

    // The operations hold the session, not the sheet: a save or draft goes on when the sheet goes.
    std::shared_ptr<DiagnosticReportModel> held = this->session;
    connect(copy_, &QPushButton::clicked, this, [held] { held->copy(); });
    connect(save_, &QPushButton::clicked, this, [held] { held->save(); });
    connect(email_, &QPushButton::clicked, this, [held] { MainTask<void>::startDetached(held->email()); });
    connect(done_, &QPushButton::clicked, this, [this] { ViewEnvironment::value<Dismiss>(this, {})(); });
    connect(this->session.get(), &DiagnosticReportModel::changed, this, [this] { showSession(); });
    showSession();
}

void DiagnosticReportSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showSession();
    if (shownOnce_) return;
    shownOnce_ = true;
    session->shown();
}

void DiagnosticReportSheet::showSession() {
    const std::optional<DiagnosticReport>& report = session->report.get();
    if (report) {
        const QString text = QString::fromStdString(report->text);
        if (text_->toPlainText() != text) {
            text_->setPlainText(text);
            text_->moveCursor(QTextCursor::Start);
        }
        area_->setCurrentWidget(text_);
    } else {
        area_->setCurrentWidget(progress_);
    }
    for (QPushButton* button : {copy_, save_, email_}) button->setEnabled(report.has_value());
    email_->setVisible(session->canEmail());
    const std::optional<std::string>& message = session->message.get();
    message_->setText(message ? QString::fromStdString(*message) : QString());
    message_->setVisible(message.has_value());
}

}  // namespace morrowlake
