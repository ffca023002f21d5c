#include "App/UI/Controls/ClearHistoryMenu.hpp"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "App/Features/Settings/Privacy/ClearHistoryModel.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/Confirmation.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

// The model's clear as the application runs it: one at a time, shown as running until `gate`
// is set (when given), then the outcome's message.
class ClearHistoryMenuTest : public testing::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        window.resize(500, 300);
        window.show();
    }
    void TearDown() override {
        testing::turnUntil([&] { return !model.isClearing; });
        window.close();
        WidgetTest::TearDown();
    }

    static MainTask<void> clearing(ClearHistoryMenuTest* test, HistoryRemovalRange range) {
        if (test->model.isClearing) co_return;
        ++test->clears;
        test->model.isClearing = true;
        test->model.message.reset();
        if (test->gate) co_await test->gate->wait();
        const QString title = QString::fromUtf8(range.title().data(), qsizetype(range.title().size())).toLower();
        test->model.message = "Cleared " + title.toStdString() + ". Settings and trackers are unchanged.";
        test->model.isClearing = false;
    }

    QMessageBox* openDialog(ClearHistoryMenu& menu, HistoryRemovalRange range) {
        QMenu* items = menu.button()->menu();
        for (QAction* action : items->actions()) {
            if (action->text() == ClearHistoryMenu::itemTitle(range)) action->trigger();
        }
        testing::processWidgetEvents();
        return menu.dialog();
    }

    int clears = 0;
    MainEvent* gate = nullptr;
    ClearHistoryModel model{[this](HistoryRemovalRange range) { return clearing(this, range); }};
    QWidget window;
};

QPushButton* roleButton(QMessageBox& box, QMessageBox::ButtonRole role) {
    for (QAbstractButton* button : box.buttons()) {
        if (box.buttonRole(button) == role) return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

TEST_F(ClearHistoryMenuTest, TheTextsOfEachRange) {
    EXPECT_EQ(ClearHistoryMenu::itemTitle(HistoryRemovalRange::oneHour), QString::fromUtf8("Last hour\u2026"));
    EXPECT_EQ(ClearHistoryMenu::dialogTitle(HistoryRemovalRange::oneHour), "Clear last hour?");
    EXPECT_EQ(ClearHistoryMenu::dialogTitle(HistoryRemovalRange::all), "Clear all history?");
    EXPECT_EQ(ClearHistoryMenu::confirmTitle(HistoryRemovalRange::all), "Clear all history");
    ClearHistoryMenu menu(model, &window);
    QStringList items;
    for (QAction* action : menu.button()->menu()->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("Last 15 minutes\u2026"), QString::fromUtf8("Last hour\u2026"),
                                  QString::fromUtf8("Last 24 hours\u2026"), QString::fromUtf8("All history\u2026")}));
    EXPECT_EQ(menu.button()->text(), "Clear history");
    EXPECT_FALSE(menu.button()->icon().isNull());
}

TEST_F(ClearHistoryMenuTest, TheOneHourItemAsksAndEscapeOrCancelErasesNothing) {
    ClearHistoryMenu menu(model, &window);
    for (const char* how : {"Escape", "Cancel"}) {
        SCOPED_TRACE(how);
        QMessageBox* box = openDialog(menu, HistoryRemovalRange::oneHour);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "Clear last hour?");
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->parentWidget(), &window);
        EXPECT_EQ(roleButton(*box, QMessageBox::DestructiveRole)->text(), "Clear last hour");
        EXPECT_EQ(menu.pending(), HistoryRemovalRange::oneHour);
        if (std::string(how) == "Escape") {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            roleButton(*box, QMessageBox::RejectRole)->click();
        }
        testing::processWidgetEvents();
        testing::drainMainLoop();
        EXPECT_FALSE(menu.pending());
        EXPECT_EQ(clears, 0);
        EXPECT_FALSE(model.message.get());
    }
}

TEST_F(ClearHistoryMenuTest, ConfirmingClearsOnceAndBothPlacementsFollowTheModel) {
    MainEvent gate;
    this->gate = &gate;
    ClearHistoryMenu popover(model, &window);
    QString labelled;
    std::string labelledSymbol;
    ClearHistoryMenu settings(
        model,
        [&](QToolButton& button, const QString& title, std::string_view symbol) {
            labelled = title;
            labelledSymbol = symbol;
            button.setText("custom " + title);
        },
        &window);
    EXPECT_EQ(labelled, "Clear history");
    EXPECT_EQ(labelledSymbol, "clock.badge.xmark");

    Confirmation::setNextAnswer(Confirmation::Answer::confirm);
    EXPECT_EQ(openDialog(popover, HistoryRemovalRange::oneHour), nullptr);
    EXPECT_FALSE(popover.pending());
    testing::turnUntil([&] { return model.isClearing.get(); });
    EXPECT_EQ(popover.button()->text(), QString::fromUtf8("Clearing history\u2026"));
    EXPECT_EQ(labelled, QString::fromUtf8("Clearing history\u2026"));
    EXPECT_FALSE(popover.button()->isEnabled());
    EXPECT_FALSE(settings.button()->isEnabled());

    gate.set();
    testing::turnUntil([&] { return !model.isClearing; });
    EXPECT_EQ(clears, 1);
    const QString done = "Cleared last hour. Settings and trackers are unchanged.";
    ASSERT_TRUE(model.message.get());
    EXPECT_EQ(QString::fromStdString(*model.message.get()), done);
    for (ClearHistoryMenu* menu : {&popover, &settings}) {
        EXPECT_TRUE(menu->button()->isEnabled());
        WrapLabel* outcome = menu->findChild<WrapLabel*>();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->text(), done);
        EXPECT_FALSE(outcome->isHidden());
    }
    EXPECT_EQ(labelled, "Clear history");
}

TEST_F(ClearHistoryMenuTest, ADialogOpenWhenTheOtherPlacementStartsAClearIsWithdrawn) {
    MainEvent gate;
    this->gate = &gate;
    ClearHistoryMenu popover(model, &window);
    ClearHistoryMenu settings(model, &window);
    QPointer<QMessageBox> waiting = openDialog(settings, HistoryRemovalRange::all);
    ASSERT_TRUE(waiting);
    QPushButton* late = roleButton(*waiting, QMessageBox::DestructiveRole);

    MainTask<void>::startDetached(model.clear(HistoryRemovalRange::fifteenMinutes));
    testing::turnUntil([&] { return model.isClearing.get(); });
    EXPECT_FALSE(settings.pending());
    EXPECT_FALSE(settings.dialog());
    EXPECT_TRUE(!waiting || !waiting->isVisible());
    if (waiting) {
        EXPECT_FALSE(late->isEnabled());
    }
    gate.set();
    testing::turnUntil([&] { return !model.isClearing; });
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(*model.message.get(), "Cleared last 15 minutes. Settings and trackers are unchanged.");
}

TEST_F(ClearHistoryMenuTest, ALongFailureMessageWraps) {
    ClearHistoryMenu menu(model, &window);
    menu.resize(260, 40);
    model.message = std::string("History could not be fully cleared: the database refused to write because the disk "
                             "is full and no space could be freed for the journal.");
    menu.resize(260, menu.heightForWidth(260) > 0 ? menu.heightForWidth(260) : menu.sizeHint().height());
    testing::processWidgetEvents();
    WrapLabel* outcome = menu.findChild<WrapLabel*>();
    ASSERT_TRUE(outcome);
    const int line = outcome->fontMetrics().lineSpacing();
    EXPECT_GE(outcome->heightForWidth(260), 2 * line);
    EXPECT_GE(outcome->height(), 2 * line);
    testing::expectMatchesGoldenImage(testing::renderWidget(menu), __FILE__, "ClearHistoryMenu-failure");
}

}  // namespace
}  // namespace morrowlake
