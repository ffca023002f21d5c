// The texts written in the sources are the texts on the screen: none of them may name the other
// desktop's computer or its parts, so a new text fails here before it is ever shown. The views
// themselves are read by SnapshotDriverRunTest, the tool's and the server's output by CLIEntryTest.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Support/MacWords.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

// Texts kept as first specified because they are stored, not shown: a day record's presence label
// and the window collector's saved permission name. Each is shown through a rewording of its own.
const std::set<std::pair<std::string, std::string>>& storedTexts() {
    static const std::set<std::pair<std::string, std::string>> texts = {
        {"Core/Activity/TrackerEntry.hpp", "At your Mac"},
        {"Core/Activity/ActivitySlice.hpp", "At your Mac"},
        {"Collectors/Framework/CollectorStatus.hpp", "Accessibility"},
    };
    return texts;
}

// A key, an identifier, a path or an address: one token with a separator no sentence has.
bool isKey(const std::string& text) {
    if (text.find_first_of(" \t\n") != std::string::npos) return false;
    return text.find_first_of("-._/:|=%") != std::string::npos;
}

// "path:line: text (words)" for every literal of `source` that names a listed word.
std::vector<std::string> problemsIn(const std::string& path, const std::string& source) {
    std::vector<std::string> problems;
    for (const testing::SourceLiteral& literal : testing::sourceLiterals(source)) {
        if (isKey(literal.text) || storedTexts().contains({path, literal.text})) continue;
        const std::vector<std::string> words = testing::macWordsIn(literal.text);
        if (words.empty()) continue;
        std::string named;
        for (const std::string& word : words) named += (named.empty() ? "" : ", ") + word;
        problems.push_back(path + ":" + std::to_string(literal.line) + ": \"" + literal.text + "\" (" + named + ")");
    }
    return problems;
}

TEST(ShownTextWordsTest, NoLiteralOfTheSourcesNamesTheMacOrItsParts) {
    const fs::path root = MORROWLAKE_SOURCE_DIR;
    int files = 0;
    std::vector<std::string> problems;
    for (const char* top : {"App", "Core", "CLI", "Access", "Collectors", "KeychainACL", "Platform"}) {
        if (!fs::exists(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
            ++files;
            const std::string path = entry.path().lexically_relative(root).generic_string();
            for (std::string& problem : problemsIn(path, testing::readFile(entry.path())))
                problems.push_back(std::move(problem));
        }
    }
    EXPECT_GT(files, 200) << "the tree was read";
    for (const std::string& problem : problems) ADD_FAILURE() << problem;
}

TEST(ShownTextWordsTest, AWordPutBackIsFoundWhereverTheTextIsWritten) {
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"a plain text", "auto t = \"Open System Settings\";", {"x.cpp:1: \"Open System Settings\" (System Settings)"}},
        {"split over lines", "auto t =\n    \"Your history stays on this \"\n    \"Mac.\";",
         {"x.cpp:2: \"Your history stays on this Mac.\" (Mac)"}},
        {"an escaped symbol", "auto t = u8\"Press \\u2318Q\";", {"x.cpp:1: \"Press \u2318Q\" (\u2318)"}},
        {"a raw text", "auto t = R\"(the menu bar\nicon)\";", {"x.cpp:1: \"the menu bar\nicon\" (menu bar)"}},
        {"any case of the keychain", "auto t = \"login Keychain item\";",
         {"x.cpp:1: \"login Keychain item\" (keychain)"}},
        {"a word alone", "row(\"Accessibility\", granted);", {"x.cpp:1: \"Accessibility\" (Accessibility)"}},
        {"a comment", "// the Mac's Dock\n/* Finder */ int x = 0;", {}},
        {"a key or an identifier", "id(\"menu-bar-panel\"); key(\"com.apple.finder\"); f(\"showDockIcon\");", {}},
        {"part of a longer word", "auto t = \"Machine docked in the macOSX lab\";", {}},
        {"a character literal", "char q = '\"'; auto t = \"fine\"; char r = '\"';", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(problemsIn("x.cpp", c.source), c.expected) << c.name;
    // Stored texts pass only where they are stored.
    EXPECT_TRUE(problemsIn("Core/Activity/TrackerEntry.hpp", "auto a = \"At your Mac\";").empty());
    EXPECT_EQ(problemsIn("App/UI/Row.cpp", "auto a = \"At your Mac\";").size(), 1u);
}

}  // namespace
}  // namespace morrowlake
