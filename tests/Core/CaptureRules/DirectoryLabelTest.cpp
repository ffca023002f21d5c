#include "Core/CaptureRules/DirectoryLabel.hpp"

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::ScopedEnvironment;

TEST(DirectoryLabelTest, Normalize) {
    ScopedEnvironment home("HOME", "/home/ann");
    const std::pair<const char*, const char*> cases[] = {
        {" ~/x", "~/x"},             // clean (no leading "~"), so nothing is expanded before trimming
        {"~/x/ ", "/home/ann/x"},    // expanded first, then trimmed, then slashes removed
        {"/", "/"},
        {"", ""},
        {"   ", ""},
        {"\t \u00a0\u3000", ""},      // tabs and Unicode space separators
        {"/a/b///", "/a/b"},
        {"/a//b", "/a//b"},          // not clean, but nothing to expand and no trailing slash
        {"/a/b", "/a/b"},
        {"~", "/home/ann"},
        {"\u00a0/a/b/\u2003", "/a/b"},
        {"/a/b\n", "/a/b\n"},         // line breaks are not horizontal white space
        {"///", "/"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(DirectoryLabel::normalize(input), expected) << input;
}

TEST(DirectoryLabelTest, Prefixes) {
    ScopedEnvironment home("HOME", "/home/ann");
    using Map = std::map<std::string, std::string>;
    struct Case {
        std::vector<std::string> roots;
        Map expected;
    };
    const Case cases[] = {
        {{"/a/code", "/b/code"}, {{"/a/code", "a/code"}, {"/b/code", "b/code"}}},
        {{"/code", "/x/code"}, {{"/code", "/code"}, {"/x/code", "x/code"}}},  // no unique run: the whole path
        {{"/a/code", "/a/code/", "~/web"}, {{"/a/code", "code"}, {"/a/code/", "code"}, {"~/web", "web"}}},
        {{"/a/code", "/a/code"}, {{"/a/code", "code"}}},
        {{"/", "/srv"}, {{"/", "/"}, {"/srv", "srv"}}},
        {{"/x/a/b/c", "/y/a/b/c", "/b/c"}, {{"/x/a/b/c", "x/a/b/c"}, {"/y/a/b/c", "y/a/b/c"}, {"/b/c", "/b/c"}}},
        {{"/p/q", "  "}, {{"/p/q", "q"}}},  // a blank root gets no entry
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(DirectoryLabel::prefixes(c.roots), c.expected) << c.roots.size();
}

TEST(DirectoryLabelTest, Labels) {
    const std::vector<std::pair<std::string, std::string>> pairs{
        {"/a/code", "src/app"}, {"/b/code", " ./lib/../x/ "}, {"/a/code", ""},
        {"/", "etc"},           {"", "loose/dir"},            {"/b/code", "."},
    };
    EXPECT_EQ(DirectoryLabel::labels(pairs),
              (std::vector<std::string>{"a/code/src/app", "b/code/lib/x", "a/code", "/etc", "loose/dir", "b/code"}));
    EXPECT_STREQ(DirectoryLabel::rootItself, ".");
}

}  // namespace
}  // namespace morrowlake
