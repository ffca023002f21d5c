#include "App/UI/Settings/Capture/IgnoreTextList.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "App/UI/Settings/Capture/IgnoreDisclosure.hpp"
#include "App/UI/Settings/Capture/IgnoreRow.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

// The websites editor with an owner that saves at once: every accepted entry is appended and
// handed back, as the section does once its save has landed.
class IgnoreTextListTest : public testing::WidgetTest {
protected:
    void make(std::vector<std::string> defaults = {}, std::vector<std::string> values = {}) {
        list = std::make_unique<IgnoreTextList>(
            "Websites", "example.com", "Matched anywhere in the address, the title or the document.",
            std::move(defaults), std::move(values),
            [this](const std::string& entry) {
                added.push_back(entry);
                std::vector<std::string> next = list->values();
                next.push_back(entry);
                list->setValues(next);
            },
            [this](const std::string& entry) { removed.push_back(entry); });
        list->resize(420, 300);
        list->show();
        testing::processWidgetEvents();
    }
    void type(const QString& text) {
        list->field()->setFocus();
        QTest::keyClicks(list->field(), text);
        QTest::keyClick(list->field(), Qt::Key_Return);
        testing::processWidgetEvents();
    }

    std::unique_ptr<IgnoreTextList> list;
    std::vector<std::string> added;
    std::vector<std::string> removed;
};

TEST_F(IgnoreTextListTest, ReturnAddsTheTrimmedEntryOnceAndCaseMatters) {
    make();
    list->disclosure()->setExpanded(true);
    EXPECT_EQ(list->field()->placeholderText(), "example.com");
    EXPECT_EQ(list->field()->accessibleName(), "Add to websites");
    EXPECT_EQ(list->addButton()->accessibleName(), "Add this entry to websites");

    type(" example.com ");
    EXPECT_EQ(added, std::vector<std::string>{"example.com"});
    EXPECT_EQ(list->draft(), "");

    type("example.com");
    EXPECT_EQ(added, std::vector<std::string>{"example.com"}) << "already listed";
    EXPECT_EQ(list->draft(), "example.com") << "the field keeps what was typed";

    list->field()->clear();
    type("Example.com");
    EXPECT_EQ(added, (std::vector<std::string>{"example.com", "Example.com"}));

    list->field()->setText("  \t ");  // a typed tab would move the focus
    EXPECT_FALSE(list->addButton()->isEnabled()) << "only spaces";
    QTest::keyClick(list->field(), Qt::Key_Return);
    EXPECT_EQ(added.size(), 2u);
    EXPECT_EQ(list->draft(), "  \t ");

    list->field()->setText(" b.example");
    EXPECT_TRUE(list->addButton()->isEnabled());
    list->addButton()->click();
    EXPECT_EQ(added.back(), "b.example");
}

TEST_F(IgnoreTextListTest, TheCountAndTheRowsShowTheEntriesAndTheBuiltInOnes) {
    make({"tracker.example"});
    EXPECT_EQ(list->disclosure()->countLabel()->text(), "none");
    EXPECT_FALSE(list->isExpanded()) << "collapsed at first";
    EXPECT_FALSE(list->disclosure()->body()->isVisible());

    list->setValues({"tracker.example"});
    EXPECT_EQ(list->disclosure()->countLabel()->text(), "1");
    list->disclosure()->toggle()->click();
    testing::processWidgetEvents();
    EXPECT_TRUE(list->isExpanded());
    EXPECT_TRUE(list->disclosure()->body()->isVisible());

    list->setValues({"tracker.example", "<b>bold</b>.example"});
    EXPECT_EQ(list->disclosure()->countLabel()->text(), "2");
    std::vector<IgnoreRow*> rows = list->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->isDefault()) << "a built-in entry is marked";
    EXPECT_FALSE(rows[1]->isDefault());
    EXPECT_EQ(rows[1]->title(), "<b>bold</b>.example");
    EXPECT_EQ(rows[1]->findChildren<QLabel*>()[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(rows[0]->removeButton()->accessibleName(), "Stop ignoring tracker.example");
    rows[0]->removeButton()->click();
    EXPECT_EQ(removed, std::vector<std::string>{"tracker.example"}) << "built-in entries can be removed too";
    EXPECT_EQ(list->values().size(), 2u) << "the editor never changes its entries itself";
}

}  // namespace
}  // namespace morrowlake
