#include "Core/Foundation/PathText.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "Core/Foundation/ResolvedPath.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

TEST(PathTextTest, IsClean) {
    struct Case {
        const char* text;
        bool clean;
    };
    const Case cases[] = {
        {"", true},         {"/", true},          {"/a", true},       {"/a/b", true},     {"a", true},
        {"a~", true},       {"/a/~b", true},      {"~", false},       {"~/a", false},     {"~user/a", false},
        {"/a/", false},     {"a/", false},        {"//", false},      {"/a//b", false},   {"//a", false},
        {"/a/b//", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PathText::isClean(c.text), c.clean) << "\"" << c.text << "\"";
}

TEST(PathTextTest, TrimmingTrailingSlashes) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {
        {"", ""},       {"/", "/"},        {"//", "/"},      {"///", "/"},   {"/a", "/a"},
        {"/a/", "/a"},  {"/a///", "/a"},   {"a/", "a"},      {"a", "a"},     {"/a//b/", "/a//b"},
        {"~/", "~"},
    };
    for (const Case& c : cases) EXPECT_EQ(PathText::trimmingTrailingSlashes(c.text), c.trimmed) << "\"" << c.text << "\"";
}

TEST(PathTextTest, ComponentsDropEmptyNames) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(PathText::components("/home/me/src"), (Parts{"home", "me", "src"}));
    EXPECT_EQ(PathText::components("//a///b/"), (Parts{"a", "b"}));
    EXPECT_EQ(PathText::components("a"), (Parts{"a"}));
    EXPECT_TRUE(PathText::components("/").empty());
    EXPECT_TRUE(PathText::components("").empty());
}

TEST(PathTextTest, ExpandingTilde) {
    EXPECT_EQ(PathText::expandingTilde("~", "/home/u"), "/home/u");
    EXPECT_EQ(PathText::expandingTilde("~/", "/home/u"), "/home/u/");
    EXPECT_EQ(PathText::expandingTilde("~/x/y", "/home/u"), "/home/u/x/y");
    EXPECT_EQ(PathText::expandingTilde("~/x", "/home/u/"), "/home/u/x");
    EXPECT_EQ(PathText::expandingTilde("/x/~", "/home/u"), "/x/~");
    EXPECT_EQ(PathText::expandingTilde("x~", "/home/u"), "x~");
    EXPECT_EQ(PathText::expandingTilde("", "/home/u"), "");
    EXPECT_EQ(PathText::expandingTilde("~root/x", "/home/u"), "/root/x");
    EXPECT_EQ(PathText::expandingTilde("~no-such-user-4711/x", "/home/u"), "~no-such-user-4711/x");

    ScopedEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(PathText::expandingTilde("~/a"), "/home/someone/a");
    EXPECT_EQ(currentHomeDirectory(), "/home/someone");
}

TEST(PathTextTest, HomeFallsBackToThePasswordDatabase) {
    ScopedEnvironment home("HOME", "");
    EXPECT_FALSE(currentHomeDirectory().empty());
    EXPECT_EQ(currentHomeDirectory(), passwordDatabaseHome().empty() ? "/" : passwordDatabaseHome());
}

TEST(ResolvedPathTest, ResolvesLinksDotsAndTilde) {
    TemporaryDirectory dir;
    std::filesystem::path real = std::filesystem::canonical(dir.path());
    std::filesystem::create_directories(real / "target" / "inner");
    std::filesystem::create_directory_symlink(real / "target", real / "link");

    EXPECT_EQ(ResolvedPath::real((real / "link").string()), (real / "target").string());
    EXPECT_EQ(ResolvedPath::real((real / "link" / "inner" / ".." / ".").string()), (real / "target").string());
    EXPECT_EQ(ResolvedPath::real((real / "link/").string()), (real / "target").string());

    ScopedEnvironment home("HOME", real.c_str());
    EXPECT_EQ(ResolvedPath::real("~/link/inner"), (real / "target" / "inner").string());
    // Nothing there: the tilde-expanded text unchanged.
    EXPECT_EQ(ResolvedPath::real("~/missing/../x"), real.string() + "/missing/../x");
    EXPECT_EQ(ResolvedPath::real("/no/such/place/"), "/no/such/place/");
    EXPECT_EQ(ResolvedPath::real(""), "");
}

TEST(ResolvedPathTest, ResolvingExistingPrefix) {
    TemporaryDirectory dir;
    std::filesystem::path real = std::filesystem::canonical(dir.path());
    std::filesystem::create_directories(real / "target");
    std::filesystem::create_directory_symlink(real / "target", real / "link");

    EXPECT_EQ(ResolvedPath::resolvingExistingPrefix(real / "link" / "not" / "yet"), real / "target" / "not" / "yet");
    EXPECT_EQ(ResolvedPath::resolvingExistingPrefix(real / "link" / "not" / ".." / "x"), real / "target" / "x");
    EXPECT_EQ(ResolvedPath::resolvingExistingPrefix(real / "link" / ".."), real);
    EXPECT_EQ(ResolvedPath::resolvingExistingPrefix("/"), std::filesystem::path("/"));

    std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(real);
    EXPECT_EQ(ResolvedPath::resolvingExistingPrefix("link/sub"), real / "target" / "sub");
    std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace morrowlake
