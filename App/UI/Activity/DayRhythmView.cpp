#include "App/UI/Activity/DayRhythmView.hpp"

#include <QVBoxLayout>

#include "App/UI/Glance/GlanceRow.hpp"
#include "App/UI/Glance/GlanceSection.hpp"
#include "App/UI/Glance/HourBand.hpp"
#include "App/UI/Kit/FirstFitLayout.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

namespace {


GlanceSection* section(std::string_view title, const std::vector<DayRhythm::Row>& rows, std::vector<GlanceRow*>& views) {
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    for (const DayRhythm::Row& row : rows) {
        views.push_back(new GlanceRow(QString::fromStdString(row.name), QString::fromStdString(row.value),
                                      std::nullopt, false, QString::fromStdString(row.helpText)));
        stack->addWidget(views.back());
    }
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return new GlanceSection(qtText(title), {holder});
}

void showRhythmRows(const std::vector<DayRhythm::Row>& rows, const std::vector<GlanceRow*>& views) {
    for (size_t index = 0; index < rows.size(); ++index) {
        const DayRhythm::Row& row = rows[index];
        views[index]->setContent(QString::fromStdString(row.name), QString::fromStdString(row.value), std::nullopt,
                                 QString::fromStdString(row.helpText));
    }
}

}  // namespace

DayRhythmView::DayRhythmView(DayStats stats, std::string dayKey, QWidget* parent)
    : QWidget(parent), rhythm_{std::move(stats), std::move(dayKey)} {
    sections_ = new FirstFitLayout(minimumSectionWidth, 24, 16, this);
    band_ = new HourBand(rhythm_.stats.activeMinutesByHour, 30, QString::fromStdString(rhythm_.dayText()));
    band_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sections_->addWidget(new GlanceSection(qtText(DayRhythm::hoursTitle), {band_}));
    sections_->addWidget(section(DayRhythm::rhythmTitle, rhythm_.rhythm(), rhythmRows_));
    if (std::optional<std::vector<DayRhythm::Row>> prompts = rhythm_.prompts()) {
        sections_->addWidget(section(DayRhythm::promptsTitle, *prompts, promptRows_));
        hasPrompts_ = true;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

bool DayRhythmView::setStats(DayStats stats, std::string dayKey) {
    DayRhythm next{std::move(stats), std::move(dayKey)};
    if (next.stats == rhythm_.stats && next.dayKey == rhythm_.dayKey) return true;
    const std::vector<DayRhythm::Row> rhythm = next.rhythm();
    const std::optional<std::vector<DayRhythm::Row>> prompts = next.prompts();
    if (rhythm.size() != rhythmRows_.size() || prompts.has_value() != hasPrompts_ ||
        (prompts && prompts->size() != promptRows_.size()))
        return false;
    rhythm_ = std::move(next);
    band_->setMinutes(rhythm_.stats.activeMinutesByHour, QString::fromStdString(rhythm_.dayText()));
    showRhythmRows(rhythm, rhythmRows_);
    if (prompts) showRhythmRows(*prompts, promptRows_);
    return true;
}

}  // namespace morrowlake
