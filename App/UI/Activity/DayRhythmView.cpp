#include "App/UI/Activity/DayRhythmView.hpp"

#include <QVBoxLayout>

#include "App/UI/Glance/GlanceRow.hpp"
#include "App/UI/Glance/GlanceSection.hpp"
#include "App/UI/Glance/HourBand.hpp"
#include "App/UI/Kit/FirstFitLayout.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

namespace {


GlanceSection* section(std::string_view title, const std::vector<DayRhythm::Row>& rows) {
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    for (const DayRhythm::Row& row : rows) {
        stack->addWidget(new GlanceRow(QString::fromStdString(row.name), QString::fromStdString(row.value),
                                       std::nullopt, false, QString::fromStdString(row.helpText)));
    }
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return new GlanceSection(qtText(title), {holder});
}

}  // namespace

DayRhythmView::DayRhythmView(DayStats stats, std::string dayKey, QWidget* parent)
    : QWidget(parent), rhythm_{std::move(stats), std::move(dayKey)} {
    sections_ = new FirstFitLayout(minimumSectionWidth, 24, 16, this);
    auto* band = new HourBand(rhythm_.stats.activeMinutesByHour, 30, QString::fromStdString(rhythm_.dayText()));
    band->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sections_->addWidget(new GlanceSection(qtText(DayRhythm::hoursTitle), {band}));
    sections_->addWidget(section(DayRhythm::rhythmTitle, rhythm_.rhythm()));
    if (std::optional<std::vector<DayRhythm::Row>> prompts = rhythm_.prompts()) {
        sections_->addWidget(section(DayRhythm::promptsTitle, *prompts));
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

}  // namespace morrowlake
