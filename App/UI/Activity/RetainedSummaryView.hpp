#pragma once

#include <QWidget>

#include "App/Features/Activity/RetainedSummary.hpp"

namespace morrowlake {

// The body of the "Older daily summaries" section: the explanation, the time at the computer on
// the retained days and one line per retained place with its total.
class RetainedSummaryView : public QWidget {
    Q_OBJECT
public:
    explicit RetainedSummaryView(const PlacesRangeLoaded& legacy, QWidget* parent = nullptr);

    const RetainedSummary& summary() const { return summary_; }

private:
    RetainedSummary summary_;
};

}  // namespace morrowlake
