#include "App/UI/Controls/ToggleSwitch.hpp"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>

#include <algorithm>
#include <cstdlib>

#include "App/UI/Kit/Appearance.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class ToggleSwitchTest : public testing::WidgetTest {
protected:
    // Four switches on the window colour: on, off, and the two disabled.
    struct Row {
        QWidget window;
        ToggleSwitch* on = nullptr;
        ToggleSwitch* off = nullptr;
        ToggleSwitch* disabledOn = nullptr;
        ToggleSwitch* disabledOff = nullptr;
    };
    static void fill(Row& row) {
        auto* layout = new QHBoxLayout(&row.window);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->setSpacing(8);
        for (ToggleSwitch** made : {&row.on, &row.off, &row.disabledOn, &row.disabledOff}) {
            *made = new ToggleSwitch(&row.window);
            layout->addWidget(*made);
        }
        row.on->setOn(true);
        row.disabledOn->setOn(true);
        row.disabledOn->setEnabled(false);
        row.disabledOff->setEnabled(false);
        row.window.show();
        testing::processWidgetEvents();
    }
    // How far the knob's centre stands from the window colour around the switch.
    static int knobContrast(QWidget& window, ToggleSwitch& view) {
        const QImage image = testing::renderWidget(window, 1).convertToFormat(QImage::Format_ARGB32);
        const qreal knob = view.height() - 4;
        const QPoint centre = view.geometry().topLeft() + QPoint(view.isOn() ? int(view.width() - 2 - knob / 2) : int(2 + knob / 2),
                                                                 view.height() / 2);
        const QColor inside = QColor::fromRgb(image.pixel(centre));
        const QColor around = QColor::fromRgb(image.pixel(1, 1));
        return std::max({std::abs(inside.red() - around.red()), std::abs(inside.green() - around.green()),
                         std::abs(inside.blue() - around.blue())});
    }
};

TEST_F(ToggleSwitchTest, ADisabledSwitchIsFadedNotAnotherOffSwitch) {
    for (Appearance::Choice choice : {Appearance::Choice::light, Appearance::Choice::dark}) {
        SCOPED_TRACE(choice == Appearance::Choice::light ? "light" : "dark");
        Appearance::set(choice);
        Row row;
        fill(row);
        const int enabled = knobContrast(row.window, *row.off);
        const int disabled = knobContrast(row.window, *row.disabledOff);
        EXPECT_GT(enabled, 12);
        EXPECT_LE(disabled * 2, enabled) << "the disabled knob fades into the window";
        EXPECT_EQ(row.disabledOff->cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(row.off->cursor().shape(), Qt::PointingHandCursor);
        testing::expectMatchesGoldenImage(testing::renderWidget(row.window), __FILE__,
                                          choice == Appearance::Choice::light ? "ToggleSwitch-light" : "ToggleSwitch-dark");
    }
}

}  // namespace
}  // namespace morrowlake
