#include "App/UI/Kit/Pasteboard.hpp"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class PasteboardTest : public testing::WidgetTest {};

TEST_F(PasteboardTest, PlainTextReplacesTheClipboardAndAConcealedEntryCarriesTheHint) {
    Pasteboard::copy("first", Pasteboard::Entry::concealed);
    const QMimeData* concealed = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(concealed);
    EXPECT_EQ(concealed->text(), "first");
    EXPECT_EQ(concealed->data(Pasteboard::passwordManagerHint), QByteArray("secret"));
    EXPECT_TRUE(concealed->hasFormat(Pasteboard::concealedType));
    EXPECT_TRUE(concealed->data(Pasteboard::concealedType).isEmpty());

    Pasteboard::copy("claude mcp add morrowlake -- '/x' mcp");
    const QMimeData* plain = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(plain);
    EXPECT_EQ(Pasteboard::text(), "claude mcp add morrowlake -- '/x' mcp");
    EXPECT_FALSE(plain->hasFormat(Pasteboard::passwordManagerHint));
    EXPECT_FALSE(plain->hasFormat(Pasteboard::concealedType));
}

}  // namespace
}  // namespace morrowlake
