#include "App/UI/Controls/ClearHistoryMenu.hpp"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "App/Maintenance/RecentHistoryFiles.hpp"
#include "App/Model/AppModel.hpp"
#include "App/UI/Kit/Confirmation.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"
// After the widget application: the model fixture then reuses it.
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

// Counts the clears the model runs; a clear waits at its first step while `gate` is given.
class CountingCapture final : public HistoryCapture {
public:
    MainTask<void> suspendForHistoryRemoval() override {
        ++clears;
        if (gate) co_await gate->wait();
    }
    MainTask<void> stopAll() override { co_return; }
    MainTask<void> stopTracker() override { co_return; }
    MainTask<void> startTracker(double) override { co_return; }
    MainTask<void> startAll() override { co_return; }
    MainTask<void> finishHistoryRemoval() override { co_return; }
    MainTask<void> refresh() override { co_return; }

    int clears = 0;
    MainEvent* gate = nullptr;
};

class ClearHistoryMenuTest : public testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        model = makeModel();
        testing::run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        model->setHistoryCapture([this] { return capture; });
        window.resize(500, 300);
        window.show();
    }
    void TearDown() override {
        // A clear started detached holds the capture until its frame ends; the model and the
        // service threads must outlive it.
        testing::runUntil([&] { return capture.use_count() == 1; });
        // Start-up's permission probe may still be on a worker; its frame ends on the main loop.
        testing::run(threads->settle());
        window.close();
        testing::processWidgetEvents();
    }

    QMessageBox* openDialog(ClearHistoryMenu& menu, HistoryRemovalRange range) {
        QMenu* items = menu.button()->menu();
        for (QAction* action : items->actions()) {
            if (action->text() == ClearHistoryMenu::itemTitle(range)) action->trigger();
        }
        testing::processWidgetEvents();
        return menu.dialog();
    }

    std::unique_ptr<AppModel> model;
    std::shared_ptr<CountingCapture> capture = std::make_shared<CountingCapture>();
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
    ClearHistoryMenu menu(*model, &window);
    QStringList items;
    for (QAction* action : menu.button()->menu()->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("Last 15 minutes\u2026"), QString::fromUtf8("Last hour\u2026"),
                                  QString::fromUtf8("Last 24 hours\u2026"), QString::fromUtf8("All history\u2026")}));
    EXPECT_EQ(menu.button()->text(), "Clear history");
    EXPECT_FALSE(menu.button()->icon().isNull());
}

TEST_F(ClearHistoryMenuTest, TheOneHourItemAsksAndEscapeOrCancelErasesNothing) {
    ClearHistoryMenu menu(*model, &window);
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
        EXPECT_EQ(capture->clears, 0);
        EXPECT_FALSE(model->historyMessage());
    }
}

TEST_F(ClearHistoryMenuTest, ConfirmingClearsOnceAndBothPlacementsFollowTheModel) {
    MainEvent gate;
    capture->gate = &gate;
    ClearHistoryMenu popover(*model, &window);
    QString labelled;
    std::string labelledSymbol;
    ClearHistoryMenu settings(
        *model,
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
    testing::runUntil([&] { return model->isClearingHistory(); });
    EXPECT_EQ(popover.button()->text(), QString::fromUtf8("Clearing history\u2026"));
    EXPECT_EQ(labelled, QString::fromUtf8("Clearing history\u2026"));
    EXPECT_FALSE(popover.button()->isEnabled());
    EXPECT_FALSE(settings.button()->isEnabled());

    gate.set();
    testing::runUntil([&] { return !model->isClearingHistory(); });
    EXPECT_EQ(capture->clears, 1);
    const QString done = "Cleared last hour. Settings and trackers are unchanged.";
    ASSERT_TRUE(model->historyMessage());
    EXPECT_EQ(QString::fromStdString(*model->historyMessage()), done);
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
    capture->gate = &gate;
    ClearHistoryMenu popover(*model, &window);
    ClearHistoryMenu settings(*model, &window);
    QPointer<QMessageBox> waiting = openDialog(settings, HistoryRemovalRange::all);
    ASSERT_TRUE(waiting);
    QPushButton* late = roleButton(*waiting, QMessageBox::DestructiveRole);

    MainTask<void>::startDetached(model->clearHistory(HistoryRemovalRange::fifteenMinutes));
    testing::runUntil([&] { return model->isClearingHistory(); });
    EXPECT_FALSE(settings.pending());
    EXPECT_FALSE(settings.dialog());
    EXPECT_TRUE(!waiting || !waiting->isVisible());
    if (waiting) {
        EXPECT_FALSE(late->isEnabled());
    }
    gate.set();
    testing::runUntil([&] { return !model->isClearingHistory(); });
    EXPECT_EQ(capture->clears, 1);
    EXPECT_EQ(*model->historyMessage(), "Cleared last 15 minutes. Settings and trackers are unchanged.");
}

TEST_F(ClearHistoryMenuTest, ALongFailureMessageWraps) {
    ClearHistoryMenu menu(*model, &window);
    menu.resize(260, 40);
    model->setHistoryMessage("History could not be fully cleared: the database refused to write because the disk "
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
