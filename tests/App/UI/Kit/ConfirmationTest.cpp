#include "App/UI/Kit/Confirmation.hpp"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>
#include <vector>

#include "App/UI/Kit/Appearance.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using ConfirmationAnswer = Confirmation::Answer;

class ConfirmationTest : public testing::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        window = std::make_unique<QWidget>();
        asking = new QWidget(window.get());
        (new QVBoxLayout(window.get()))->addWidget(asking);
        window->resize(400, 300);
        window->show();
        testing::processWidgetEvents();
    }
    void TearDown() override {
        Confirmation::clearNextAnswer();
        window.reset();
        WidgetTest::TearDown();
    }
    Confirmation* ask(Confirmation::Kind kind = Confirmation::Kind::destructive) {
        Confirmation::Content content{"Delete this?", "It cannot be undone.", "Delete", "Cancel", kind};
        return Confirmation::ask(asking, content, [this](ConfirmationAnswer answer) { answers.push_back(answer); });
    }

    std::unique_ptr<QWidget> window;
    QWidget* asking = nullptr;
    std::vector<ConfirmationAnswer> answers;
};

TEST_F(ConfirmationTest, ADestructiveQuestionWarnsDefaultsToCancelAndDrawsItsConfirmingButtonRed) {
    Confirmation* box = ask();
    ASSERT_NE(box, nullptr);
    testing::processWidgetEvents();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->parentWidget(), window.get()) << "over the asking view's window";
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->windowTitle(), "Delete this?");
    EXPECT_EQ(box->text(), "Delete this?") << "the title stands in the box, where every window manager shows it";
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->informativeText(), "It cannot be undone.");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->buttonRole(box->confirmButton()), QMessageBox::DestructiveRole);
    EXPECT_EQ(box->confirmButton()->text(), "Delete");
    EXPECT_EQ(box->defaultButton(), box->cancelButton());
    EXPECT_EQ(box->escapeButton(), box->cancelButton());
    // MORROWLAKE_SCREENSHOT_DIR keeps the pictures for a look.
    const char* out = std::getenv("MORROWLAKE_SCREENSHOT_DIR");
    for (Appearance::Choice choice : {Appearance::Choice::light, Appearance::Choice::dark}) {
        Appearance::set(choice);
        EXPECT_EQ(box->confirmButton()->palette().color(QPalette::Active, QPalette::ButtonText), Appearance::systemRed());
        testing::processWidgetEvents();
        if (out)
            testing::renderWidget(*box).save(QString(out) + "/confirmation-" +
                                             (choice == Appearance::Choice::dark ? "dark" : "light") + ".png");
    }
    box->cancelButton()->click();
    testing::processWidgetEvents();
    EXPECT_EQ(answers, std::vector<ConfirmationAnswer>{ConfirmationAnswer::cancel});
}

TEST_F(ConfirmationTest, AnOfferHasNoWarningAndDefaultsToItsConfirmingButton) {
    Confirmation* box = ask(Confirmation::Kind::offer);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->buttonRole(box->confirmButton()), QMessageBox::AcceptRole);
    EXPECT_EQ(box->defaultButton(), box->confirmButton());
    EXPECT_EQ(box->escapeButton(), box->cancelButton());
}

TEST_F(ConfirmationTest, EachWayOfClosingAnswersOnceAndTheBoxIsDeleted) {
    enum class Close { confirm, cancel, escape, reject };
    const std::pair<Close, ConfirmationAnswer> cases[] = {
        {Close::confirm, ConfirmationAnswer::confirm},
        {Close::cancel, ConfirmationAnswer::cancel},
        {Close::escape, ConfirmationAnswer::cancel},
        {Close::reject, ConfirmationAnswer::cancel},
    };
    for (auto [close, expected] : cases) {
        answers.clear();
        QPointer<Confirmation> box = ask();
        ASSERT_TRUE(box);
        testing::processWidgetEvents();
        switch (close) {
            case Close::confirm: box->confirmButton()->click(); break;
            case Close::cancel: box->cancelButton()->click(); break;
            case Close::escape: QTest::keyClick(box, Qt::Key_Escape); break;
            case Close::reject: box->reject(); break;
        }
        testing::processWidgetEvents();
        EXPECT_EQ(answers, std::vector<ConfirmationAnswer>{expected});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box.isNull()) << "deleted once closed";
    }
}

TEST_F(ConfirmationTest, AWithdrawnQuestionAndOneWhoseAskerWentAnswerNothing) {
    QPointer<Confirmation> box = ask();
    box->withdraw();
    testing::processWidgetEvents();
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(box.isNull() || !box->isVisible());

    box = ask();
    testing::processWidgetEvents();
    delete asking;
    asking = nullptr;
    testing::processWidgetEvents();
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(box.isNull() || !box->isVisible()) << "closed with the view that asked";
}

TEST_F(ConfirmationTest, TheNextAnswerIsGivenAtOnceOnceAndShowsNothing) {
    Confirmation::setNextAnswer(ConfirmationAnswer::confirm);
    EXPECT_EQ(ask(), nullptr);
    EXPECT_EQ(answers, std::vector<ConfirmationAnswer>{ConfirmationAnswer::confirm});
    EXPECT_TRUE(window->findChildren<Confirmation*>().empty());

    Confirmation* shown = ask();
    ASSERT_NE(shown, nullptr) << "only the next question";
    shown->withdraw();

    Confirmation::setNextAnswer(ConfirmationAnswer::cancel);
    Confirmation::clearNextAnswer();
    Confirmation* again = ask();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(answers.size(), 1u);
}

}  // namespace
}  // namespace morrowlake
