#include "App/UI/Kit/WrapLabel.hpp"

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <functional>
#include <vector>

#include "App/UI/Kit/TextStyle.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class WrapLabelTest : public testing::WidgetTest {};

const QString message = "Morrowlake stores file and folder names, paths and change counts locally, in fifteen-minute buckets. "
                        "File contents are never collected.";

TEST_F(WrapLabelTest, ItNeedsMoreLinesAsItNarrowsAndALayoutGivesItEveryLine) {
    WrapLabel label(message);
    label.setFont(TextStyle::font(TextStyle::callout));
    const int line = label.fontMetrics().lineSpacing();
    EXPECT_TRUE(label.hasHeightForWidth());
    EXPECT_LE(label.heightForWidth(2000), line + 1);
    EXPECT_GT(label.heightForWidth(200), label.heightForWidth(400));
    EXPECT_GE(label.heightForWidth(120), 6 * line);

    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inColumn = new WrapLabel(message);
    inColumn->setFont(TextStyle::font(TextStyle::callout));
    layout->addWidget(inColumn);
    layout->addStretch();
    column.resize(180, 400);
    column.show();
    testing::processWidgetEvents();
    EXPECT_EQ(inColumn->width(), 180);
    EXPECT_GE(inColumn->height(), inColumn->heightForWidth(180));
}

TEST_F(WrapLabelTest, ItsHeightFollowsEachChangeOfTextFontAndMarginsAtAWidthItWasAskedBefore) {
    const QFont callout = TextStyle::font(TextStyle::callout);
    QFont large = callout;
    large.setPointSizeF(callout.pointSizeF() * 2);
    struct Step {
        const char* name;
        std::function<void(WrapLabel&)> change;
    };
    const std::vector<Step> steps = {
        {"a longer text", [](WrapLabel& label) { label.setText(message + " " + message); }},
        {"a shorter text", [](WrapLabel& label) { label.setText("Two words"); }},
        {"an empty text", [](WrapLabel& label) { label.setText({}); }},
        {"the text back", [](WrapLabel& label) { label.setText(message); }},
        {"a larger font", [&](WrapLabel& label) { label.setFont(large); }},
        {"the font back", [&](WrapLabel& label) { label.setFont(callout); }},
        {"a margin", [](WrapLabel& label) { label.setMargin(12); }},
        {"right aligned", [](WrapLabel& label) { label.setAlignment(Qt::AlignRight); }},
    };
    WrapLabel label(message);
    label.setFont(callout);
    const std::vector<int> widths = {120, 200, 320, 2000, 90, 640};
    for (const Step& step : steps) {
        for (int width : widths) label.heightForWidth(width);
        step.change(label);
        WrapLabel fresh(label.text());
        fresh.setFont(label.font());
        fresh.setMargin(label.margin());
        fresh.setAlignment(label.alignment());
        for (int width : widths) {
            EXPECT_EQ(label.heightForWidth(width), fresh.heightForWidth(width)) << step.name << " at " << width;
            EXPECT_EQ(label.heightForWidth(width), fresh.heightForWidth(width)) << step.name << " again at " << width;
        }
        EXPECT_EQ(label.sizeHint(), fresh.sizeHint()) << step.name;
    }
}

TEST_F(WrapLabelTest, TextFromTheModelIsNeverMarkup) {
    WrapLabel label("<b>~/Projects</b> & <img src=\"/etc/passwd\">");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_TRUE(label.wordWrap());
    EXPECT_EQ(label.text(), "<b>~/Projects</b> & <img src=\"/etc/passwd\">");
}

}  // namespace
}  // namespace morrowlake
