#include "App/UI/Kit/SheetHost.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <memory>
#include <optional>

#include "App/UI/Kit/ViewEnvironment.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

// A model field that holds a session id, as the window's owners do; a refusing owner keeps it.
struct Owner {
    QString name;
    std::optional<QString> field;
    bool refuses = false;
    int dismissRequests = 0;

    void publish(SheetHost& host) {
        if (!field) {
            host.setSheet(name, std::nullopt);
            return;
        }
        host.setSheet(name, SheetHost::Sheet{*field, [id = *field] {
                                                 auto* label = new QLabel("Sheet " + id);
                                                 label->setObjectName("sheet-content");
                                                 label->setMinimumSize(240, 120);
                                                 return label;
                                             },
                                             [this, &host] {
                                                 ++dismissRequests;
                                                 if (refuses) return;
                                                 field.reset();
                                                 publish(host);
                                             }});
    }
};

class SheetHostTest : public testing::WidgetTest {
protected:
    std::unique_ptr<QWidget> makeWindow(QPoint at) {
        auto window = std::make_unique<QWidget>();
        window->setGeometry(QRect(at, QSize(600, 400)));
        window->show();
        testing::processWidgetEvents();
        return window;
    }

    static QString qtText(SheetHost& host) {
        QDialog* dialog = host.attachedSheet();
        if (!dialog) return {};
        auto* label = dialog->findChild<QLabel*>("sheet-content");
        return label ? label->text() : QString();
    }
};

TEST_F(SheetHostTest, EscapeAsksTheOwnerAndTheSheetStaysUntilTheOwnerClearsItsField) {
    auto window = makeWindow({100, 80});
    SheetHost& host = SheetHost::of(window.get());
    Owner owner{"onboarding", QString("session-1"), true};
    owner.publish(host);
    testing::processWidgetEvents();

    QPointer<QDialog> dialog = host.attachedSheet();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog->parentWidget(), window.get());
    // Top centre of the window's content.
    EXPECT_EQ(dialog->geometry().top(), window->geometry().top());
    EXPECT_NEAR(dialog->geometry().center().x(), window->geometry().center().x(), 1);

    QTest::keyClick(dialog, Qt::Key_Escape);
    testing::processWidgetEvents();
    EXPECT_EQ(owner.dismissRequests, 1);
    EXPECT_EQ(host.attachedSheet(), dialog.data());
    EXPECT_TRUE(dialog->isVisible());

    // The dialog's own close asks too, and is refused as well.
    dialog->close();
    testing::processWidgetEvents();
    EXPECT_EQ(owner.dismissRequests, 2);
    EXPECT_TRUE(dialog->isVisible());

    // A view inside the sheet dismisses through its environment: the same question.
    auto* content = dialog->findChild<QLabel*>("sheet-content");
    ASSERT_NE(content, nullptr);
    ASSERT_NE(ViewEnvironment::find<Dismiss>(content), nullptr);
    (*ViewEnvironment::find<Dismiss>(content))();
    EXPECT_EQ(owner.dismissRequests, 3);
    EXPECT_TRUE(dialog->isVisible());

    owner.refuses = false;
    QTest::keyClick(dialog, Qt::Key_Escape);
    testing::processWidgetEvents();
    EXPECT_EQ(owner.dismissRequests, 4);
    EXPECT_EQ(host.attachedSheet(), nullptr);
    EXPECT_FALSE(host.shownID().has_value());
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(SheetHostTest, TheSheetHidesAndReturnsWithItsWindowAndAClosedWindowDismissesNothing) {
    auto window = makeWindow({100, 80});
    SheetHost& host = SheetHost::of(window.get());
    Owner owner{"onboarding", QString("session-1")};
    owner.publish(host);
    testing::processWidgetEvents();
    QPointer<QDialog> dialog = host.attachedSheet();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->isVisible());

    window->hide();
    testing::processWidgetEvents();
    EXPECT_FALSE(dialog->isVisible()) << "a sheet never stays on screen without its window";
    EXPECT_EQ(host.attachedSheet(), dialog.data());
    window->show();
    testing::processWidgetEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->geometry().top(), window->geometry().top());

    // A close of the window (its close button) takes the sheet along and asks its owner nothing.
    window->close();
    testing::processWidgetEvents();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(owner.dismissRequests, 0);
    EXPECT_EQ(host.shownID(), QString("session-1"));

    // A sheet stated while the window is away shows when the window does.
    owner.field = QString("session-2");
    owner.publish(host);
    testing::processWidgetEvents();
    QPointer<QDialog> next = host.attachedSheet();
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->isVisible());
    window->show();
    testing::processWidgetEvents();
    EXPECT_TRUE(next->isVisible());
    EXPECT_EQ(qtText(host), "Sheet session-2");
}

TEST_F(SheetHostTest, ANewIDReplacesTheSheetAndTheSameIDKeepsIt) {
    auto window = makeWindow({100, 80});
    SheetHost& host = SheetHost::of(window.get());
    Owner owner{"report", QString("a")};
    owner.publish(host);
    QPointer<QDialog> first = host.attachedSheet();
    ASSERT_TRUE(first);

    owner.publish(host);
    EXPECT_EQ(host.attachedSheet(), first.data());

    owner.field = QString("b");
    owner.publish(host);
    testing::processWidgetEvents();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(host.attachedSheet(), nullptr);
    EXPECT_EQ(host.shownID(), QString("b"));
    EXPECT_EQ(qtText(host), "Sheet b");
}

TEST_F(SheetHostTest, AnotherOwnersSheetWaitsForTheShownOneToClose) {
    auto window = makeWindow({100, 80});
    SheetHost& host = SheetHost::of(window.get());
    Owner report{"report", QString("report-1")};
    Owner exporting{"export", QString("export-1")};
    report.publish(host);
    exporting.publish(host);
    EXPECT_EQ(host.shownOwner(), QString("report"));
    EXPECT_EQ(qtText(host), "Sheet report-1");

    report.field.reset();
    report.publish(host);
    testing::processWidgetEvents();
    EXPECT_EQ(host.shownOwner(), QString("export"));
    EXPECT_EQ(qtText(host), "Sheet export-1");

    // A waiting owner that clears its field before its turn never shows.
    report.field = QString("report-2");
    report.publish(host);
    report.field.reset();
    report.publish(host);
    exporting.field.reset();
    exporting.publish(host);
    testing::processWidgetEvents();
    EXPECT_EQ(host.attachedSheet(), nullptr);
}

TEST_F(SheetHostTest, TwoWindowsKeepTheirOwnSheets) {
    auto left = makeWindow({0, 40});
    auto right = makeWindow({700, 40});
    SheetHost& leftHost = SheetHost::of(left.get());
    SheetHost& rightHost = SheetHost::of(right.get());
    EXPECT_NE(&leftHost, &rightHost);
    // A view inside the window finds the window's host.
    auto* inner = new QWidget(left.get());
    EXPECT_EQ(&SheetHost::of(inner), &leftHost);

    Owner leftOwner{"report", QString("left")};
    Owner rightOwner{"report", QString("right")};
    leftOwner.publish(leftHost);
    rightOwner.publish(rightHost);
    testing::processWidgetEvents();
    EXPECT_EQ(qtText(leftHost), "Sheet left");
    EXPECT_EQ(qtText(rightHost), "Sheet right");
    EXPECT_EQ(rightHost.attachedSheet()->parentWidget(), right.get());
    EXPECT_NEAR(rightHost.attachedSheet()->geometry().center().x(), right->geometry().center().x(), 1);

    leftOwner.field.reset();
    leftOwner.publish(leftHost);
    testing::processWidgetEvents();
    EXPECT_EQ(leftHost.attachedSheet(), nullptr);
    EXPECT_EQ(qtText(rightHost), "Sheet right");
}

}  // namespace
}  // namespace morrowlake
