#include "App/UI/Settings/SettingsForm.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

namespace {

constexpr int formMargin = 20;
constexpr int sectionSpacing = 18;
constexpr int boxRadius = 8;

// The rounded box of a section: a surface lighter than the window, with a hairline border.
class SectionBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Light: nearly white; dark: a step lighter than the window, so the controls' own dark
        // fields still stand out against it.
        QColor fill = Appearance::isDark() ? QColor(255, 255, 255) : palette().color(QPalette::Base);
        fill.setAlphaF(Appearance::isDark() ? 0.06f : 0.6f);
        QColor border = Appearance::text();
        border.setAlphaF(0.1f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), boxRadius, boxRadius);
        painter.fillPath(path, fill);
        painter.setPen(QPen(border, 1));
        painter.drawPath(path);
    }
};

}  // namespace

SettingsForm::SettingsForm(const Content& content, QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The window's background shows through the form and its viewport.
    setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(formMargin, formMargin, formMargin, formMargin);
    layout->setSpacing(sectionSpacing);
    if (content) sections_ = content();
    for (QWidget* section : sections_) layout->addWidget(section);
    layout->addStretch(1);
    setWidget(column);
}

void SettingsForm::appendSections(const std::vector<QWidget*>& sections) {
    auto* layout = static_cast<QVBoxLayout*>(widget()->layout());
    for (QWidget* section : sections) {
        // Above the stretch that keeps the sections at the top.
        layout->insertWidget(layout->count() - 1, section);
        sections_.push_back(section);
    }
}

SettingsSection::SettingsSection(const QString& header, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    header_ = new QLabel(header, this);
    header_->setTextFormat(Qt::PlainText);
    header_->setFont(TextStyle::font(TextStyle::headline));
    header_->setAccessibleName(header);
    header_->setContentsMargins(2, 0, 0, 0);
    layout->addWidget(header_);
    box_ = new SectionBox(this);
    rows_ = new QVBoxLayout(box_);
    rows_->setContentsMargins(12, 10, 12, 12);
    rows_->setSpacing(6);
    layout->addWidget(box_);
}

void SettingsSection::addRow(QWidget* row) { rows_->addWidget(row); }

namespace {

// A name on the leading edge of a line; the caller places the value after it.
QHBoxLayout* namedLine(const QString& name, QWidget* value, QWidget* line) {
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* title = new QLabel(name, line);
    title->setTextFormat(Qt::PlainText);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    value->setParent(line);
    layout->addWidget(title, 0);
    return layout;
}

}  // namespace

QWidget* labelledRow(const QString& name, QWidget* value, QWidget* parent) {
    auto* line = new QWidget(parent);
    QHBoxLayout* layout = namedLine(name, value, line);
    layout->addStretch(1);
    layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    return line;
}

QWidget* labelledValue(const QString& name, QLabel* value, QWidget* parent) {
    auto* line = new QWidget(parent);
    QHBoxLayout* layout = namedLine(name, value, line);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setAccessibleName(name);
    layout->addWidget(value, 1, Qt::AlignVCenter);
    return line;
}

QCheckBox* settingsSwitch(StoredSettings& settings, const QString& title, std::function<bool(const Settings&)> read,
                          std::function<void(bool)> write, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    const StoredSettings* source = &settings;
    auto show = [box, source, read = std::move(read)] {
        PaneRules::quietly(box, [&](QCheckBox* control) { control->setChecked(read(source->value())); });
    };
    show();
    QObject::connect(&settings, &StoredSettings::changed, box, show);
    // The click has already moved the box: it goes back to the stored value until the save lands.
    QObject::connect(box, &QCheckBox::toggled, box, [show, write = std::move(write)](bool wanted) {
        show();
        write(wanted);
    });
    return box;
}

QPushButton* settingsButton(const QString& title, const Accessibility& accessibility, QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    accessibility.applyTo(made);
    made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return made;
}

}  // namespace morrowlake
