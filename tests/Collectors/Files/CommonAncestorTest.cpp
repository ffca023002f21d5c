#include "Collectors/Files/CommonAncestor.hpp"

#include <gtest/gtest.h>

using namespace morrowlake;

TEST(CommonAncestorTest, GivesTheDeepestSharedDirectory) {
    struct Case {
        std::vector<std::string> paths;
        const char* expected;
    };
    const Case cases[] = {
        {{"a/b/c", "a/b/d"}, "a/b"},
        {{"a", "b"}, ""},
        {{"a/b"}, "a/b"},
        {{}, ""},
        {{"/x/y", "/x/z"}, "x"},
        {{"a//b/", "a/b/c"}, "a/b"},
        {{"src/app", "src/app2"}, "src"},
        {{"a/b/c", "a/b/c/d", "a/x"}, "a"},
        {{"Docs/a", "docs/a"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CommonAncestor::of(c.paths), c.expected);
}

TEST(CommonAncestorTest, ExtendStartsFromThePathItself) {
    EXPECT_EQ(CommonAncestor::extend(std::nullopt, "a/b/"), "a/b/");
    EXPECT_EQ(CommonAncestor::extend(std::string("a/b"), "a/c/d"), "a");
    EXPECT_EQ(CommonAncestor::extend(std::string(""), "a"), "");
}
