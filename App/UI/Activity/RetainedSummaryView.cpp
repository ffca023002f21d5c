#include "App/UI/Activity/RetainedSummaryView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/UI/Activity/FilledPanel.hpp"

namespace morrowlake {

RetainedSummaryView::RetainedSummaryView(const PlacesRangeLoaded& legacy, QWidget* parent)
    : QWidget(parent), summary_(retainedSummary(legacy)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 12, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(activityText(QString::fromUtf8(RetainedSummary::explanation.data(),
                                                    static_cast<qsizetype>(RetainedSummary::explanation.size())),
                                  TextStyle::callout, Appearance::Label::secondary, true, this));
    stack->addWidget(activityText(summary_.atYourComputer, TextStyle::headline, Appearance::Label::primary, false, this));
    for (const RetainedSummary::Line& line : summary_.lines) {
        auto* row = new QHBoxLayout;
        QLabel* label = activityText(line.label, TextStyle::callout, Appearance::Label::primary, false, this);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(label, 1, Qt::AlignVCenter);
        row->addWidget(activityText(line.value, TextStyle::callout, Appearance::Label::primary, false, this), 0,
                       Qt::AlignVCenter);
        stack->addLayout(row);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

}  // namespace morrowlake
