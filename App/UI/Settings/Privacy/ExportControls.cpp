#include "App/UI/Settings/Privacy/ExportControls.hpp"

#include <QButtonGroup>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/Privacy/ExportSourceModel.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "App/UI/Settings/SettingsForm.hpp"

namespace morrowlake {

namespace {

constexpr int progressSide = 16;
constexpr int segmentRadius = 6;
constexpr int segmentPadding = 12;

QDate localDate(Instant instant) {
    return QDateTime::fromSecsSinceEpoch(unixSeconds(instant)).date();
}

// The picked day at the time of day the field held: only the date is chosen.
Instant onDay(const QDate& day, Instant kept) {
    const QTime time = QDateTime::fromSecsSinceEpoch(unixSeconds(kept)).time();
    return Instant(std::chrono::seconds(QDateTime(day, time).toSecsSinceEpoch()));
}

QDateEdit* datePicker(const QString& accessibilityLabel, QWidget* parent) {
    auto* picker = new QDateEdit(parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat("d MMM yyyy");
    picker->setMinimumDate(QDate(100, 1, 1));
    Accessibility{{}, accessibilityLabel, {}, {}}.applyTo(picker);
    return picker;
}

// The format picker's track: one rounded field holding the segments.
class SegmentTrack : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), segmentRadius, segmentRadius);
        painter.fillPath(path, Appearance::label(Appearance::Label::quaternary));
        QColor border = Appearance::text();
        border.setAlphaF(0.12f);
        painter.setPen(QPen(border, 1));
        painter.drawPath(path);
    }
};

// One segment: the chosen one filled with the accent and titled in white, the others plain on
// the track, so the choice reads at a glance in light and dark.
class FormatSegment : public QToolButton {
public:
    using QToolButton::QToolButton;

    QSize sizeHint() const override {
        const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
        return {text.width() + 2 * segmentPadding, std::max(text.height() + 8, 22)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool chosen = isChecked();
        if (chosen) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), segmentRadius - 1, segmentRadius - 1);
            QColor fill = palette().color(QPalette::Highlight);
            if (!isEnabled()) fill.setAlphaF(0.5f);
            painter.fillPath(path, fill);
        }
        QColor title = chosen ? QColor(Qt::white) : Appearance::label(Appearance::Label::primary);
        if (!isEnabled()) title = Appearance::label(Appearance::Label::tertiary);
        painter.setPen(title);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

}  // namespace

ExportControls::ExportControls(std::shared_ptr<ExportModel> session, ExportSourceModel& model,
                               std::function<void()> onExported, ExportModel::SavePanel panel, QWidget* parent)
    : QWidget(parent), session(std::move(session)), model(model), onExported_(std::move(onExported)), panel_(std::move(panel)) {
    setObjectName("export-controls");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    from_ = datePicker("Export from", this);
    layout->addWidget(labelledRow("From", from_, this));
    to_ = datePicker("Export to", this);
    layout->addWidget(labelledRow("To", to_, this));

    auto* segments = new SegmentTrack(this);
    auto* segmentsLayout = new QHBoxLayout(segments);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    segmentsLayout->setSpacing(0);
    formats_ = new QButtonGroup(this);
    formats_->setExclusive(true);
    for (DigestExporter::Format format : DigestExporter::Format::allCases()) {
        auto* segment = new FormatSegment(segments);
        segment->setText(QString::fromUtf8(format.displayName().data(), static_cast<int>(format.displayName().size())));
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segmentsLayout->addWidget(segment);
        formats_->addButton(segment, static_cast<int>(format.value));
    }
    Accessibility{{}, "Export format", {}, {}}.applyTo(segments);
    layout->addWidget(labelledRow("Format", segments, this));

    auto* run = new QWidget(this);
    auto* runLayout = new QHBoxLayout(run);
    runLayout->setContentsMargins(0, 0, 0, 0);
    runLayout->setSpacing(8);
    button_ = settingsButton(QString::fromUtf8("Export…"),
                             {"export-activity", "Export trackers and day records for the chosen range", {}, {}}, run);
    runLayout->addWidget(button_, 0, Qt::AlignVCenter);
    progress_ = new QProgressBar(run);
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(progressSide * 4, progressSide / 2);
    runLayout->addWidget(progress_, 0, Qt::AlignVCenter);
    runLayout->addStretch(1);
    layout->addWidget(run);

    result_ = new SettingsFootnote(QString(), this);
    layout->addWidget(result_);
    layout->addWidget(new SettingsFootnote(explanation, this));

    limitToToday();
    redraw();
    connect(this->session.get(), &ExportModel::changed, this, [this] { redraw(); });
    connect(&model, &ExportSourceModel::changed, this, [this] { redraw(); });
    connect(from_, &QDateEdit::dateChanged, this,
            [this](const QDate& day) { this->session->from = onDay(day, this->session->from); });
    connect(to_, &QDateEdit::dateChanged, this, [this](const QDate& day) { this->session->to = onDay(day, this->session->to); });
    connect(formats_, &QButtonGroup::idClicked, this, [this](int id) {
        for (DigestExporter::Format format : DigestExporter::Format::allCases())
            if (static_cast<int>(format.value) == id) this->session->format = format;
    });
    connect(button_, &QPushButton::clicked, this, &ExportControls::startExport);
}

void ExportControls::startExport() {
    ExportModel::SavePanel panel = panel_ ? panel_ : saveDialog(window());
    // Not the view's task: a closed sheet leaves the run going and drops only the call back.
    PaneRules::start(this, session->run(model.sources(), std::move(panel)), [this](bool written) {
        if (written && onExported_) onExported_();
    });
}

ExportModel::SavePanel ExportControls::saveDialog(QWidget* parent) {
    return [window = QPointer<QWidget>(parent)](const std::string& suggestedName) -> std::optional<std::filesystem::path> {
        QFileDialog dialog(window, "Where should the export go?");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        dialog.setLabelText(QFileDialog::Accept, "Export");
        dialog.setDirectory(QDir::home());
        dialog.selectFile(QString::fromStdString(suggestedName));
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
        return std::filesystem::path(chosen.front().toStdString());
    };
}

void ExportControls::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    limitToToday();
}

// The latest selectable day is today as the view is drawn; there is no earliest.
void ExportControls::limitToToday() {
    const QDate today = localDate(model.now());
    PaneRules::quietly(from_, [&](QDateEdit* picker) { picker->setMaximumDate(today); });
    PaneRules::quietly(to_, [&](QDateEdit* picker) { picker->setMaximumDate(today); });
}

void ExportControls::redraw() {
    PaneRules::quietly(from_, [&](QDateEdit* picker) { picker->setDate(localDate(session->from)); });
    PaneRules::quietly(to_, [&](QDateEdit* picker) { picker->setDate(localDate(session->to)); });
    if (QAbstractButton* segment = formats_->button(static_cast<int>(session->format.get().value)))
        PaneRules::quietly(segment, [](QAbstractButton* button) { button->setChecked(true); });
    const bool exporting = session->isExporting;
    button_->setEnabled(!exporting && model.isDatabaseOpen());
    progress_->setVisible(exporting);
    const std::optional<std::string>& message = session->message;
    result_->setText(message ? QString::fromStdString(*message) : QString());
    result_->setVisible(message.has_value());
}

}  // namespace morrowlake
