#include "App/UI/Activity/RetainedSummaryView.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>

#include "Support/ScopedLocale.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class RetainedSummaryViewTest : public testing::WidgetTest {
protected:
    testing::ScopedLocale locale{"en_US"};
};

TEST_F(RetainedSummaryViewTest, TheExplanationTheTimeAndOneLinePerRowAllPlainText) {
    PlacesRangeLoaded legacy;
    legacy.glance.totalActiveMinutes = 95;
    PlacesGridModel::Group changes;
    changes.kind = PlaceTreeKind::changes;
    PlacesGridModel::Row row;
    row.group = PlaceTreeKind::changes;
    row.header.label = "<b>~/src</b>";
    row.header.here = 1234;
    changes.rows = {row};
    legacy.grid.groups = {changes};

    RetainedSummaryView view(legacy);
    view.resize(480, view.sizeHint().height());
    view.show();
    testing::processWidgetEvents();
    std::vector<QString> texts;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        texts.push_back(label->text());
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(texts, (std::vector<QString>{QString::fromUtf8(RetainedSummary::explanation.data()),
                                           "At your computer: 1 h 35 m", "<b>~/src</b>", "1,234"}));
    EXPECT_EQ(view.layout()->contentsMargins().top(), 12);

    // Without groups, or with groups without rows, the explanation and the time alone.
    legacy.grid.groups = {};
    EXPECT_EQ(RetainedSummaryView(legacy).findChildren<QLabel*>().size(), 2);
    changes.rows.clear();
    legacy.grid.groups = {changes, changes};
    EXPECT_EQ(RetainedSummaryView(legacy).findChildren<QLabel*>().size(), 2);
}

}  // namespace
}  // namespace morrowlake
