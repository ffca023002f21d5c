#include "Core/Foundation/MarkdownText.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace morrowlake {
namespace {

TEST(MarkdownTextTest, LineBreaksBecomeOneSpaceEach) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"two\nlines", "two lines"},
        {"windows\r\nline", "windows line"},
        {"old\rmac", "old mac"},
        {"\n# heading\n\n- item", " # heading  - item"},
        {"next\xC2\x85line", "next line"},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a b c"},
        {"caf\xC3\xA9 \xE2\x80\x94 ok", "caf\xC3\xA9 \xE2\x80\x94 ok"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MarkdownText::oneLine(c.text), c.expected);
    }
}

TEST(MarkdownTextTest, CodeSpanFenceOutgrowsEveryBacktickRun) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"make", "`make`"},
        {"", "``"},
        {"run `make` now", "``run `make` now``"},
        {"a ``b`` c", "```a ``b`` c```"},
        {"`edge`", "`` `edge` ``"},
        {"ends`", "`` ends` ``"},
        {"`", "`` ` ``"},
        {"line\nbreak", "`line break`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MarkdownText::codeSpan(c.text), c.expected);
    }
}

}  // namespace
}  // namespace morrowlake
