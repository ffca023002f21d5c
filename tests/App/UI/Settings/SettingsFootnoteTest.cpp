#include "App/UI/Settings/SettingsFootnote.hpp"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QVBoxLayout>

#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class SettingsFootnoteTest : public testing::WidgetTest {};

TEST_F(SettingsFootnoteTest, ALongFootnoteWrapsOntoEveryLineItNeedsInTheSecondaryCaption) {
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    auto* footnote = new SettingsFootnote(
        "Records which app has the microphone or the camera open, and when, every 10 seconds. Never audio or video, "
        "and Linux asks for no permission. Shown as lanes in Activity; pausing capture pauses this too.");
    layout->addWidget(footnote);
    layout->addStretch(1);
    column.resize(240, 400);
    column.show();
    testing::processWidgetEvents();

    EXPECT_EQ(footnote->font(), Typography::caption());
    EXPECT_EQ(footnote->palette().color(QPalette::WindowText), Appearance::label(Appearance::Label::secondary));
    EXPECT_EQ(footnote->textFormat(), Qt::PlainText);
    const int line = QFontMetrics(footnote->font()).lineSpacing();
    EXPECT_GE(footnote->height(), 4 * line) << "every line is given room";
    EXPECT_EQ(footnote->height(), footnote->heightForWidth(footnote->width()));
}

}  // namespace
}  // namespace morrowlake
