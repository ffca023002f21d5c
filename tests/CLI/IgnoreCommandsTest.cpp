#include "CLI/Commands/IgnoreCommands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "CLI/CLIEntry.hpp"
#include "Core/Settings/Settings.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::CLIOutcome;
using testing::CLIProcess;
using testing::cliEnvironment;
using testing::readFile;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;
using testing::writeFile;

constexpr const char* smallRules = R"({
  "ignoredBundleIDs": ["com.secret.App"],
  "ignoredDomains": ["bank.example"],
  "ignoredTitleKeywords": ["Payroll"],
  "ignoredPaths": ["~/private"],
  "ignorePrivateBrowsing": true,
  "extraPrivateMarkers": ["[hush]"]
})";
constexpr const char* detectionOff = R"({
  "ignoredBundleIDs": [], "ignoredDomains": [], "ignoredTitleKeywords": [], "ignoredPaths": [],
  "ignorePrivateBrowsing": false
})";

class IgnoreCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        home = root / "home";
        data = root / "data";
        fs::create_directories(home);
        fs::create_directories(data);
        // "~" in the options and in the ignored folders is this process's home.
        homeVariable.emplace("HOME", home.c_str());
    }

    CLIOutcome run(std::vector<std::string> words) {
        words.insert(words.begin(), {"debug", "ignore"});
        std::ostringstream out, err;
        CLIEntry entry({{"HOME", home.string()}, {"MORROWLAKE_HOME", data.string()}}, out, err,
                       std::make_shared<CLIDatabase>());
        int status = entry.run(words);
        return {status, out.str(), err.str()};
    }

    TemporaryDirectory dir;
    fs::path root, home, data;
    std::optional<ScopedEnvironment> homeVariable;
};

TEST_F(IgnoreCommandsTest, JudgesOneWindowAgainstTheRules) {
    const fs::path small = root / "small.json";
    const fs::path off = root / "off.json";
    writeFile(small, smallRules);
    writeFile(off, detectionOff);
    const std::string smallHead = "settings   " + small.string() + "\n";
    const std::string smallTail = "\nrules      1 app(s), 1 site(s), 1 keyword(s), 1 folder(s)\n";
    const std::string chrome = "bundle     com.google.Chrome  (Google Chrome)\n";
    const std::string notPrivate = "private    no\n";
    const std::string longTitle = std::string(150, 'a') + std::string(100, 'b');

    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string out;
    };
    const Case cases[] = {
        {"recorded under its title",
         {"Quarterly plan", "--settings", small.string()},
         smallHead + chrome + "title      Quarterly plan\n\nverdict    recorded\nstored     Quarterly plan\n" + notPrivate +
             smallTail},
        {"a title keyword, in another case",
         {"PAYROLL for March", "--settings", small.string()},
         smallHead + chrome +
             "title      PAYROLL for March\n\nverdict    HIDDEN — keyword\nstored     (no title, no address, no "
             "document; hidden=\"keyword\")\n" +
             notPrivate + smallTail},
        {"an ignored app outside every browser family",
         {"Anything", "--bundle", "com.secret.app", "--settings", small.string()},
         smallHead +
             "bundle     com.secret.app\ntitle      Anything\n\nverdict    HIDDEN — ignored app\nstored     (no title, "
             "no address, no document; hidden=\"app\")\n" +
             notPrivate + smallTail},
        {"an ignored site by its address",
         {"Sign in", "--url", "https://www.bank.example/login", "--settings", small.string()},
         smallHead + chrome +
             "title      Sign in\nurl        https://www.bank.example/login\n\nverdict    HIDDEN — ignored site\n"
             "stored     (no title, no address, no document; hidden=\"site\")\n" +
             notPrivate + smallTail},
        {"a document in an ignored folder",
         {"notes.txt", "--bundle", "org.gnome.TextEditor", "--document", "~/private/notes.txt", "--settings",
          small.string()},
         smallHead + "bundle     org.gnome.TextEditor\ntitle      notes.txt\ndocument   " +
             (home / "private" / "notes.txt").string() +
             "\n\nverdict    HIDDEN — ignored folder\nstored     (no title, no address, no document; "
             "hidden=\"folder\")\n" +
             notPrivate + smallTail},
        {"a private window by its title marker",
         {"News — Mozilla Firefox Private Browsing", "--bundle", "org.mozilla.firefox", "--settings", small.string()},
         smallHead +
             "bundle     org.mozilla.firefox  (Firefox)\ntitle      News — Mozilla Firefox Private Browsing\n\n"
             "verdict    HIDDEN — private window\nstored     (no title, no address, no document; "
             "hidden=\"private\")\nprivate    yes, by the title marker \"private browsing\"\n" +
             smallTail},
        {"a private window by the user's marker",
         {"Plans [HUSH]", "--settings", small.string()},
         smallHead + chrome +
             "title      Plans [HUSH]\n\nverdict    HIDDEN — private window\nstored     (no title, no address, no "
             "document; hidden=\"private\")\nprivate    yes, by your marker \"[hush]\"\n" +
             smallTail},
        {"an empty title",
         {"", "--settings", small.string()},
         smallHead + chrome + "title      \n\nverdict    recorded\nstored     (no title)\n" + notPrivate + smallTail},
        {"a long title cut without an ellipsis",
         {longTitle, "--settings", small.string()},
         smallHead + chrome + "title      " + longTitle + "\n\nverdict    recorded\nstored     " +
             longTitle.substr(0, 200) + "\n" + notPrivate + smallTail},
        {"detection turned off",
         {"Search (Incognito)", "--settings", off.string()},
         "settings   " + off.string() + "\n" + chrome +
             "title      Search (Incognito)\n\nverdict    recorded\nstored     Search (Incognito)\nprivate    "
             "detection is turned off in settings\n\nrules      0 app(s), 0 site(s), 0 keyword(s), 0 folder(s)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLIOutcome outcome = run(c.words);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
    }
    EXPECT_EQ(readFile(small), smallRules);
}

TEST_F(IgnoreCommandsTest, AMissingFileJudgesTheDefaultsAndIsNotWritten) {
    const Settings defaults;
    const std::string rules = "rules      " + std::to_string(defaults.ignoredBundleIDs.size()) + " app(s), " +
                              std::to_string(defaults.ignoredDomains.size()) + " site(s), " +
                              std::to_string(defaults.ignoredTitleKeywords.size()) + " keyword(s), " +
                              std::to_string(defaults.ignoredPaths.size()) + " folder(s)\n";
    // Without --settings: the data folder's settings.json.
    CLIOutcome live = run({"Editor"});
    EXPECT_EQ(live.status, 0);
    EXPECT_EQ(live.out, "settings   " + (data / "settings.json").string() +
                            "  (missing — defaults)\nbundle     com.google.Chrome  (Google Chrome)\ntitle      "
                            "Editor\n\nverdict    recorded\nstored     Editor\nprivate    no\n\n" +
                            rules);
    EXPECT_FALSE(fs::exists(data / "settings.json"));

    const fs::path elsewhere = root / "nowhere" / "settings.json";
    CLIOutcome given = run({"Editor", "--settings", elsewhere.string()});
    EXPECT_EQ(given.out.substr(0, given.out.find('\n')), "settings   " + elsewhere.string() + "  (missing — defaults)");
    EXPECT_FALSE(fs::exists(elsewhere.parent_path()));
}

TEST_F(IgnoreCommandsTest, AnUnreadableFileFailsAndStaysAsItWas) {
    const fs::path broken = data / "settings.json";
    for (const std::string& text : {std::string("{\"ignoredDomains\": "), std::string("[1, 2]"),
                                    std::string("{\"ignoredDomains\": \"one\"}")}) {
        SCOPED_TRACE(text);
        writeFile(broken, text);
        const auto modified = fs::last_write_time(broken);
        for (const auto& words :
             {std::vector<std::string>{"A title"}, std::vector<std::string>{"A title", "--settings", broken.string()}}) {
            CLIOutcome outcome = run(words);
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(outcome.err, "Could not read " + broken.string() +
                                       ". Ignore rules were not evaluated; the file has not been changed.\n");
        }
        EXPECT_EQ(readFile(broken), text);
        EXPECT_EQ(fs::last_write_time(broken), modified);
    }
}

TEST_F(IgnoreCommandsTest, ATitleIsRequiredAndTheProgramAnswers) {
    CLIOutcome none = run({});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, std::string(CLIEntry::ignoreUsage) + "\n");

    // The built program, on the data folder MORROWLAKE_HOME names.
    writeFile(data / "settings.json", smallRules);
    CLIOutcome hidden = CLIProcess::run({"debug", "ignore", "payroll", "--bundle", "com.apple.Safari"},
                                        cliEnvironment({{"HOME", home.string()}, {"MORROWLAKE_HOME", data.string()}}));
    EXPECT_EQ(hidden.status, 0);
    EXPECT_EQ(hidden.err, "");
    EXPECT_NE(hidden.out.find("bundle     com.apple.Safari  (Safari)\n"), std::string::npos);
    EXPECT_NE(hidden.out.find("verdict    HIDDEN — keyword\n"), std::string::npos);
}

}  // namespace
}  // namespace morrowlake
