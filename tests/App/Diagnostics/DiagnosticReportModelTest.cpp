// The report session with a counting report maker, a recording pasteboard and save panel, and
// the real xdg-email composer running a /bin/sh stand-in that records its arguments.

#include "App/Diagnostics/DiagnosticReportModel.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Diagnostics/XdgEmail.hpp"
#include "App/Diagnostics/SupportContact.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

struct RecordingPasteboard final : TextPasteboard {
    std::vector<std::string> copied;
    void copyPlainText(const std::string& text) override { copied.push_back(text); }
};

struct ScriptedPanel final : SavePanel {
    std::optional<fs::path> answer;
    std::vector<Request> asked;
    std::optional<fs::path> run(const Request& request) override {
        asked.push_back(request);
        return answer;
    }
};

DiagnosticReport sampleReport() {
    DiagnosticReport report;
    report.createdAt = Instant(std::chrono::seconds(1'766'000'000));
    report.text = "Morrowlake diagnostic report\nA line wider than any sheet would show without scrolling.\n";
    return report;
}

// Counts its calls; the report arrives once `gate` is set.
MainTask<DiagnosticReport> makeAfter(int* calls, std::shared_ptr<MainEvent> gate) {
    ++*calls;
    if (!gate->isSet()) co_await gate->wait();
    co_return sampleReport();
}

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DiagnosticReportModelTest : public ::testing::Test {
protected:
    DiagnosticReportModelTest() {
        testing::qtApplication();
        fs::create_directories(bin);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    }

    // The stand-in records its arguments NUL-separated and exits with the status in `status`.
    void installMailer(int status) {
        testing::writeFile(bin / "status", std::to_string(status));
        testing::writeFile(bin / XdgEmail::programName,
                           "#!/bin/sh\n"
                           "here=$(dirname \"$0\")\n"
                           "printf '%s\\0' \"$@\" > \"$here/arguments\"\n"
                           "exit $(cat \"$here/status\")\n");
        fs::permissions(bin / XdgEmail::programName, fs::perms::owner_all, fs::perm_options::replace);
    }
    std::vector<std::string> recordedArguments() const {
        const std::string text = testing::readFile(bin / "arguments");
        std::vector<std::string> words;
        std::string word;
        for (char c : text) {
            if (c == '\0') {
                words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        return words;
    }

    std::shared_ptr<DiagnosticReportModel> makeSession(Environment environment) {
        DiagnosticReportModel::Services services;
        services.pasteboard = pasteboard;
        services.savePanel = panel;
        services.mail = std::make_shared<XdgEmail>(Environment{{"PATH", "relative/bin:" + bin.string() + ":/usr/bin:/bin"}});
        services.environment = std::move(environment);
        return std::make_shared<DiagnosticReportModel>(std::move(services));
    }
    std::shared_ptr<DiagnosticReportModel> loadedSession(Environment environment = {}) {
        if (environment.empty()) environment = {{"XDG_RUNTIME_DIR", runtime.string()}};
        auto session = makeSession(std::move(environment));
        int calls = 0;
        auto gate = std::make_shared<MainEvent>();
        gate->set();
        EXPECT_TRUE(testing::runToEnd(session->load([&calls, gate] { return makeAfter(&calls, gate); })));
        EXPECT_TRUE(session->report.get());
        return session;
    }
    void email(DiagnosticReportModel& session) { ASSERT_TRUE(testing::runToEnd(session.email())); }

    testing::TemporaryDirectory folder;
    fs::path bin = folder / "bin";
    fs::path runtime = folder / "run";
    fs::path attachments = runtime / DiagnosticReportModel::attachmentFolderName;
    std::shared_ptr<RecordingPasteboard> pasteboard = std::make_shared<RecordingPasteboard>();
    std::shared_ptr<ScriptedPanel> panel = std::make_shared<ScriptedPanel>();
};

TEST_F(DiagnosticReportModelTest, TwoLoadsMakeOneReportAndTheSecondReturnsAtOnce) {
    auto session = makeSession({});
    std::vector<DiagnosticReportModel::Field> notified;
    QObject::connect(session.get(), &DiagnosticReportModel::changed,
                     [&notified](DiagnosticReportModel::Field field) { notified.push_back(field); });
    int calls = 0;
    auto gate = std::make_shared<MainEvent>();
    auto make = [&calls, gate] { return makeAfter(&calls, gate); };

    auto firstEnded = std::make_shared<bool>(false);
    MainTask<void>::startDetached(testing::settingFlag(session->load(make), firstEnded));
    testing::turnUntil([&calls] { return calls == 1; });
    ASSERT_TRUE(session->loading);

    EXPECT_TRUE(testing::runToEnd(session->load(make))) << "the second call does not wait for the first";
    EXPECT_FALSE(*firstEnded);
    EXPECT_FALSE(session->report.get());
    EXPECT_EQ(calls, 1);

    gate->set();
    testing::turnUntil([&firstEnded] { return *firstEnded; });
    ASSERT_TRUE(session->report.get());
    EXPECT_EQ(*session->report.get(), sampleReport());
    EXPECT_EQ(notified, std::vector<DiagnosticReportModel::Field>{DiagnosticReportModel::Field::report});

    EXPECT_TRUE(testing::runToEnd(session->load(make)));
    EXPECT_EQ(calls, 1) << "a made report is kept";
}

TEST_F(DiagnosticReportModelTest, AReportOutlivesItsSheet) {
    auto session = makeSession({});
    std::weak_ptr<DiagnosticReportModel> weak = session;
    int calls = 0;
    auto gate = std::make_shared<MainEvent>();
    MainTask<void>::startDetached(session->load([&calls, gate] { return makeAfter(&calls, gate); }));
    testing::turnUntil([&calls] { return calls == 1; });
    const std::shared_ptr<MainEvent> ended = session->loading;
    session.reset();
    EXPECT_FALSE(weak.expired()) << "the making task holds the session";
    gate->set();
    testing::turnUntil([&ended] { return ended->isSet(); });
    testing::drainMainLoop();
    EXPECT_TRUE(weak.expired()) << "and lets it go once the report is in";
}

TEST_F(DiagnosticReportModelTest, NothingHappensWithoutAReport) {
    installMailer(0);
    auto session = makeSession({{"XDG_RUNTIME_DIR", runtime.string()}});
    panel->answer = folder / "report.txt";
    session->copy();
    session->save();
    email(*session);
    EXPECT_TRUE(pasteboard->copied.empty());
    EXPECT_TRUE(panel->asked.empty());
    EXPECT_FALSE(fs::exists(bin / "arguments"));
    EXPECT_FALSE(fs::exists(attachments));
    EXPECT_FALSE(session->message.get());
}

TEST_F(DiagnosticReportModelTest, CopyPutsTheTextOnThePasteboard) {
    auto session = loadedSession();
    session->copy();
    EXPECT_EQ(pasteboard->copied, std::vector<std::string>{sampleReport().text});
    EXPECT_EQ(session->message.get(), "Copied.");
}

TEST_F(DiagnosticReportModelTest, SaveOutcomes) {
    struct Case {
        const char* name;
        bool confirmed;
        bool fault;
        std::string expected;  // empty: the earlier line stays
    };
    const Case cases[] = {
        {"confirmed", true, false, "Saved as chosen.txt."},
        {"write fault", true, true, "Could not save the report: Could not write "},
        {"cancelled", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = loadedSession();
        session->message = std::string("An earlier line.");
        const fs::path target = folder / "out" / "chosen.txt";
        fs::create_directories(target.parent_path());
        fs::remove(target);
        panel->answer = c.confirmed ? std::optional<fs::path>(target) : std::nullopt;
        if (c.fault) {
            AtomicFile::faultHookForTesting() = [&target](AtomicFile::Step step) {
                if (step == AtomicFile::Step::temporaryCreated) throw FileError::fromErrno(target, ENOSPC, "Could not write");
            };
        }
        session->save();
        AtomicFile::faultHookForTesting() = nullptr;

        ASSERT_FALSE(panel->asked.empty());
        EXPECT_EQ(panel->asked.back().proposedName, sampleReport().fileName());
        EXPECT_EQ(panel->asked.back().prompt, "Save");
        ASSERT_TRUE(session->message.get());
        if (c.expected.empty()) {
            EXPECT_EQ(*session->message.get(), "An earlier line.");
        } else {
            EXPECT_EQ(session->message.get()->rfind(c.expected, 0), 0u) << *session->message.get();
        }
        EXPECT_EQ(fs::exists(target), c.confirmed && !c.fault);
        if (c.confirmed && !c.fault) {
            EXPECT_EQ(testing::readFile(target), sampleReport().text);
            EXPECT_EQ(modeOf(target), 0600u);
        }
    }
}

TEST_F(DiagnosticReportModelTest, EmailHandsTheDraftToTheMailProgram) {
    const std::string address = SupportContact::email();
    struct Case {
        int status;
        std::string expected;
    };
    const Case cases[] = {
        {0, "The draft is in your mail program. Nothing is sent until you send it."},
        {1, "Your mail program can't make a draft here. Save the report and attach it to an email to " + address + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        installMailer(c.status);
        auto session = loadedSession();
        EXPECT_TRUE(session->canEmail());
        email(*session);
        EXPECT_EQ(session->message.get(), c.expected);
        const fs::path file = attachments / sampleReport().fileName();
        EXPECT_EQ(recordedArguments(),
                  (std::vector<std::string>{"--subject", "Morrowlake " + AppVersion::shortVersion() + ": diagnostic report",
                                            "--body", "What happened, and when?\n\n\n", "--attach", file.string(),
                                            address}));
        EXPECT_EQ(testing::readFile(file), sampleReport().text);
    }
    EXPECT_EQ(DiagnosticReportModel::draftMadeMessage, cases[0].expected);
}

TEST_F(DiagnosticReportModelTest, TwoAttemptsLeaveOnePrivateFile) {
    installMailer(0);
    auto session = loadedSession();
    email(*session);
    email(*session);
    EXPECT_EQ(namesIn(attachments), std::vector<std::string>{sampleReport().fileName()});
    EXPECT_EQ(modeOf(attachments), 0700u);
    EXPECT_EQ(modeOf(attachments / sampleReport().fileName()), 0600u);
}

TEST_F(DiagnosticReportModelTest, WithoutARuntimeFolderEachAttemptMakesAFreshPrivateFolder) {
    installMailer(0);
    const fs::path temporary = folder / "tmp";
    fs::create_directories(temporary);
    auto session = loadedSession({{"TMPDIR", temporary.string()}});
    email(*session);
    const fs::path first = session->attachmentFolder();
    email(*session);
    const fs::path second = session->attachmentFolder();
    EXPECT_NE(first, second);
    EXPECT_EQ(second.parent_path(), temporary);
    EXPECT_EQ(namesIn(temporary), std::vector<std::string>{second.filename().string()}) << "the earlier one is gone";
    EXPECT_EQ(modeOf(second), 0700u);
    EXPECT_EQ(namesIn(second), std::vector<std::string>{sampleReport().fileName()});
}

TEST_F(DiagnosticReportModelTest, ALinkPlantedAtTheFolderIsNotFollowed) {
    installMailer(0);
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    testing::writeFile(elsewhere / "keep", "theirs");
    fs::create_directory_symlink(elsewhere, attachments);
    auto session = loadedSession();
    email(*session);
    EXPECT_EQ(namesIn(elsewhere), std::vector<std::string>{"keep"});
    EXPECT_EQ(testing::readFile(elsewhere / "keep"), "theirs");
    EXPECT_FALSE(fs::is_symlink(attachments));
    EXPECT_EQ(namesIn(attachments), std::vector<std::string>{sampleReport().fileName()});
}

TEST_F(DiagnosticReportModelTest, AnAttachmentThatCannotBeWrittenMakesNoDraft) {
    installMailer(0);
    auto session = loadedSession();
    AtomicFile::faultHookForTesting() = [this](AtomicFile::Step step) {
        if (step == AtomicFile::Step::temporaryCreated) throw FileError::fromErrno(attachments, ENOSPC, "Could not write");
    };
    email(*session);
    AtomicFile::faultHookForTesting() = nullptr;
    ASSERT_TRUE(session->message.get());
    EXPECT_EQ(session->message.get()->rfind("Could not attach the report: ", 0), 0u) << *session->message.get();
    EXPECT_FALSE(fs::exists(bin / "arguments")) << "no draft without the attachment";
}

TEST_F(DiagnosticReportModelTest, WithoutXdgEmailThereIsNoEmail) {
    auto session = loadedSession();
    EXPECT_FALSE(session->canEmail());
    email(*session);
    EXPECT_FALSE(session->message.get());
    EXPECT_FALSE(fs::exists(attachments));
    EXPECT_EQ(XdgEmail::locate({{"PATH", "bin:" + bin.string()}}), std::nullopt);
    installMailer(0);
    EXPECT_EQ(XdgEmail::locate({{"PATH", "bin:" + bin.string()}}), bin / XdgEmail::programName);
    EXPECT_EQ(XdgEmail::locate({{"PATH", "relative"}}), std::nullopt) << "a relative entry is never searched";
}

}  // namespace
}  // namespace morrowlake
