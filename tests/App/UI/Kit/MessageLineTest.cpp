#include "App/UI/Kit/MessageLine.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/Theme.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using MessageKind = MessageLine::Kind;

class MessageLineTest : public testing::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        window = std::make_unique<QWidget>();
        column = new QVBoxLayout(window.get());
        window->resize(320, 200);
        window->show();
    }
    void TearDown() override {
        window.reset();
        WidgetTest::TearDown();
    }
    MessageLine* line(MessageKind kind) {
        auto* made = new MessageLine(kind, window.get());
        column->addWidget(made);
        return made;
    }
    static QColor drawn(const MessageLine& shown) { return shown.palette().color(QPalette::Active, QPalette::WindowText); }

    std::unique_ptr<QWidget> window;
    QVBoxLayout* column = nullptr;
};

TEST_F(MessageLineTest, ItIsHiddenUntilItHasSomethingToSayAndSaysItAsPlainText) {
    MessageLine* failure = line(MessageKind::error);
    testing::processWidgetEvents();
    EXPECT_FALSE(failure->isVisible());
    failure->say(std::string("Could not save <b>settings</b>"));
    testing::processWidgetEvents();
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->text(), "Could not save <b>settings</b>");
    EXPECT_EQ(failure->textFormat(), Qt::PlainText);
    failure->say(std::nullopt);
    EXPECT_FALSE(failure->isVisible());
    EXPECT_TRUE(failure->text().isEmpty());
}

TEST_F(MessageLineTest, EachKindTakesItsColourAndFollowsASwitchOfTheAppearance) {
    MessageLine* error = line(MessageKind::error);
    MessageLine* note = line(MessageKind::note);
    for (Appearance::Choice choice : {Appearance::Choice::light, Appearance::Choice::dark, Appearance::Choice::light}) {
        Appearance::set(choice);
        SCOPED_TRACE(choice == Appearance::Choice::dark ? "dark" : "light");
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(error->palette().color(group, QPalette::WindowText), Appearance::systemRed());
        EXPECT_EQ(drawn(*note), Appearance::label(Appearance::Label::secondary));
    }
    EXPECT_NE(Appearance::systemRed(ColorScheme::light), Appearance::systemRed(ColorScheme::dark))
        << "else the switch above proves nothing";
}

TEST_F(MessageLineTest, AWarningTakesTheAccentOfTheThemeWhereItStandsAndItsSymbolToo) {
    const Theme green{*Theme::color("#2E9E4F")};
    const Theme violet{*Theme::color("#7D4CDB")};
    theme(window.get(), green);
    MessageLine* warning = line(MessageKind::warning);
    warning->setSymbol("exclamationmark.triangle", 14, 6);
    warning->say(std::string("Over budget"));
    testing::processWidgetEvents();
    EXPECT_EQ(drawn(*warning), green.accent.sRGB());
    theme(window.get(), violet);
    EXPECT_EQ(drawn(*warning), violet.accent.sRGB()) << "a new theme above tints it again";

    // The symbol stands in the leading margin, before the text, in the same colour.
    ASSERT_NE(warning->symbolView(), nullptr);
    EXPECT_EQ(warning->contentsMargins().left(), 14 + 6);
    EXPECT_EQ(warning->symbolView()->geometry(), QRect(0, 0, 14, 14));
    const QImage symbol = warning->symbolView()->pixmap().toImage();
    bool tinted = false;
    for (int y = 0; y < symbol.height() && !tinted; ++y)
        for (int x = 0; x < symbol.width() && !tinted; ++x)
            tinted = qAlpha(symbol.pixel(x, y)) == 255 && QColor(symbol.pixel(x, y)).rgb() == violet.accent.sRGB().rgb();
    EXPECT_TRUE(tinted);

    // Moved under a window of another theme, it takes that one.
    QWidget other;
    theme(&other, green);
    auto* layout = new QVBoxLayout(&other);
    layout->addWidget(warning);
    EXPECT_EQ(drawn(*warning), green.accent.sRGB());
}

}  // namespace
}  // namespace morrowlake
