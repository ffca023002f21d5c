#include "App/UI/Kit/Confirmation.hpp"
#include "App/UI/Settings/Access/AccessSettingsPane.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>

#include "Access/AccessLogStore.hpp"
#include "App/Access/AccessBox.hpp"
#include "App/Features/Settings/Access/AccessPaneModel.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/UI/Kit/Pasteboard.hpp"
#include "App/UI/Settings/Access/AccessLogRow.hpp"
#include "App/UI/Settings/Access/CodeBlock.hpp"
#include "App/UI/Settings/Access/SnippetRow.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Presentation/AccessConfirmation.hpp"
#include "Core/Presentation/AccessSnippets.hpp"
#include "Support/AccessPaneOwner.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/PaneGrounds.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using Outcome = OwnerConfirmation::Outcome;

// A port nothing listens on now, as the system hands them out (never below 1024).
int freePort() {
    int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(descriptor);
    return ntohs(address.sin_port);
}

struct Answer {
    std::string body;
    int status = 0;
};

// The pane's curl example run by a real shell with the token exported, as the user would paste it;
// the status code is written after the body.
Answer runCurl(const std::string& example, const QString& token) {
    QProcess shell;
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/bin:/bin");
    environment.insert("MORROWLAKE_TOKEN", token);
    shell.setProcessEnvironment(environment);
    shell.start("/bin/sh", {"-c", QString::fromStdString(example + " -w '\\n%{http_code}'")});
    shell.waitForFinished(30000);
    const std::string out = shell.readAllStandardOutput().toStdString();
    const size_t split = out.rfind('\n');
    if (split == std::string::npos) return {out, 0};
    return {out.substr(0, split), std::atoi(out.c_str() + split + 1)};
}

MainTask<bool> refuseAccessSettingsSave(std::function<void(Settings&)>) { co_return false; }
MainTask<void> ignoreAccessSettingsWiFi(bool, std::function<void()>) { co_return; }

// The pane over its own model: the settings and consent of an owner that asks the test, a real
// access box with the live server over an in-memory database, and a data folder of the test's.
class AccessSettingsPaneTest : public testing::WidgetApplicationFirst, public ::testing::Test, protected testing::PaneGrounds {
protected:
    void SetUp() override { Appearance::set(Appearance::Choice::light); }
    void TearDown() override {
        pane.reset();
        settle();
        ASSERT_TRUE(testing::runToEnd(box->stopServer()));
    }

    void make(AccessSettingsPane::Options options = {}) {
        if (!options.helperPath) options.helperPath = [this] { return helperPath; };
        if (!options.isBundled) options.isBundled = [] { return false; };
        pane = std::make_unique<AccessSettingsPane>(model, std::move(options));
        pane->resize(560, 900);
        pane->show();
        settle();
    }
    // Every task a control started has ended and the views have caught up.
    void settle() {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::processWidgetEvents();
    }
    // A consent stored and applied as start-up finds it, asking nobody.
    void setAccess(std::function<void(ExternalAccessSettings&)> change) {
        ASSERT_TRUE(testing::runToEnd(owner.set(std::move(change))));
        settle();
    }
    const ExternalAccessSettings& access() const { return settings.value().externalAccess; }

    template <typename T = QWidget>
    T* find(const char* name) {
        T* child = pane->findChild<T*>(name);
        EXPECT_TRUE(child) << name;
        return child;
    }
    bool shows(const char* name) {
        QWidget* child = pane->findChild<QWidget*>(name);
        return child && child->isVisibleTo(pane.get());
    }
    std::vector<std::string> buttonsReadingCopied() {
        std::vector<std::string> named;
        for (QPushButton* button : pane->findChildren<QPushButton*>())
            if (button->text() == "Copied") named.push_back(button->accessibleName().toStdString());
        return named;
    }
    std::vector<std::string> shownActions() {
        std::vector<std::string> actions;
        for (AccessLogRow* row : pane->findChildren<AccessLogRow*>()) actions.push_back(row->entry.action);
        return actions;
    }
    void commitPort(const QString& text) {
        QLineEdit* field = find<QLineEdit>("http-port");
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
    void waitForStatus(const std::string& status) {
        testing::turnUntil([&] { return pane->httpStatus() == status; });
        testing::processWidgetEvents();
        EXPECT_EQ(find<QLabel>("http-status")->text().toStdString(), status);
    }
    void record(int count) {
        AccessLogStore log(*database, clock);
        for (int index = 1; index <= count; ++index) {
            clock->advance(std::chrono::seconds(60));
            log.record("mcp", "read-" + std::to_string(index), std::nullopt, index % 3 ? std::optional<int64_t>(index) : std::nullopt);
        }
    }

    std::shared_ptr<testing::MemoryAccessTokens> tokens = std::make_shared<testing::MemoryAccessTokens>();
    std::shared_ptr<AccessBox> box =
        std::make_shared<AccessBox>(tokens, threads->blocking(), AccessBox::liveServer(threads->context()));
    StoredSettings settings{StoredSettings::Saves{refuseAccessSettingsSave, ignoreAccessSettingsWiFi}};
    testing::AccessPaneOwner owner{settings, *box, {database, clock}};
    AccessPaneModel model{settings, *box, owner.services(AccessHelper::dataFolderForClients(paths))};
    std::unique_ptr<AccessSettingsPane> pane;
    std::optional<std::string> helperPath = "/opt/Morrowlake/bin/morrowlake-cli";
};

const char* const accessSections[] = {"scopes", "clients", "http", "recent"};

// In a fresh process of its own: the variable is read on first use and kept for the process.
TEST(AccessSettingsPaneAnchorTest, TheSnapshotVariableIsReadOnceAndIsTheDefaultAnchor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("MORROWLAKE_SNAPSHOT_SCROLL", "http", 1);
            const bool first = AccessSettingsPane::snapshotAnchor() == std::optional<std::string>("http");
            ::setenv("MORROWLAKE_SNAPSHOT_SCROLL", "recent", 1);
            const bool kept = AccessSettingsPane::snapshotAnchor() == std::optional<std::string>("http");
            const bool isDefault = AccessSettingsPane::Options{}.anchor == std::optional<std::string>("http");
            ::_exit(first && kept && isDefault ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AccessSettingsPaneTest, AccessOffShowsTheFirstSectionAloneAndEveryScopeOffShowsTheWarningAndTheFootnote) {
    make();
    EXPECT_FALSE(find<QCheckBox>("access-enabled")->isChecked());
    for (const char* section : accessSections) EXPECT_FALSE(shows(section)) << section;
    EXPECT_FALSE(shows("access-warning"));
    EXPECT_FALSE(shows("access-empty-scopes"));

    // The owner cannot be asked: the switch stays off and the line under it says why.
    owner.outcome = Outcome::unavailable;
    find<QCheckBox>("access-enabled")->click();
    settle();
    EXPECT_FALSE(find<QCheckBox>("access-enabled")->isChecked());
    EXPECT_FALSE(shows("scopes"));
    ASSERT_TRUE(shows("access-enabled-failure"));
    EXPECT_EQ(find<QLabel>("access-enabled-failure")->text().toStdString(), AccessConfirmation::unavailable);

    // Turned on: the sections show and the recent list is read again.
    owner.outcome = Outcome::confirmed;
    record(2);
    find<QCheckBox>("access-enabled")->click();
    settle();
    ASSERT_TRUE(pane->enabled());
    EXPECT_TRUE(find<QCheckBox>("access-enabled")->isChecked());
    for (const char* section : accessSections) EXPECT_TRUE(shows(section)) << section;
    EXPECT_TRUE(shows("access-warning"));
    EXPECT_EQ(find("access-warning")->accessibleName(),
              QString("Warning: whatever you connect may send this data off your computer"));
    EXPECT_EQ(shownActions(), (std::vector<std::string>{"read-2", "read-1"}));
    EXPECT_FALSE(shows("access-empty-scopes"));

    for (const char* scope : {"access-scope-place-names", "access-scope-digests", "access-scope-stats", "access-scope-raw-events"}) {
        find<QCheckBox>(scope)->click();
        settle();
        EXPECT_FALSE(find<QCheckBox>(scope)->isChecked()) << scope;
    }
    EXPECT_EQ(access().isEnabledButEmpty(), true);
    EXPECT_TRUE(shows("access-warning"));
    EXPECT_TRUE(shows("access-empty-scopes"));

    // Turning a scope on asks the owner; its footnote goes.
    owner.reasons.clear();
    find<QCheckBox>("access-scope-stats")->click();
    settle();
    EXPECT_EQ(owner.reasons, (std::vector<std::string>{"let connected tools read more of your activity history"}));
    EXPECT_TRUE(access().stats);
    EXPECT_FALSE(shows("access-empty-scopes"));
}

TEST_F(AccessSettingsPaneTest, TheRealServerThroughThePaneTokenRegenerationAndPortChange) {
    const int port = freePort();
    setAccess([port](ExternalAccessSettings& access) { access.httpPort = port; });
    make();
    find<QCheckBox>("access-enabled")->click();
    settle();
    ASSERT_TRUE(pane->enabled());
    EXPECT_FALSE(shows("http-enabled")) << "the section starts collapsed";
    QToolButton* disclosure = find<QToolButton>("http-disclosure");
    EXPECT_EQ(disclosure->accessibleName(), "Show local HTTP API");
    disclosure->click();
    settle();
    EXPECT_EQ(disclosure->accessibleName(), "Hide local HTTP API");
    EXPECT_TRUE(shows("http-enabled"));
    EXPECT_EQ(find<QLabel>("http-status")->text(), "off");
    EXPECT_EQ(find<QLabel>("http-token")->text(), "none yet");
    EXPECT_FALSE(find<QPushButton>("http-token-reveal")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("http-token-copy")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("http-token-regenerate")->isEnabled());

    owner.reasons.clear();
    find<QCheckBox>("http-enabled")->click();
    waitForStatus("listening on 127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(owner.reasons.size(), 1u) << "turning the API on asks the owner";
    EXPECT_TRUE(find<QCheckBox>("http-enabled")->isChecked());

    // The token, masked, then copied as a concealed entry; no button takes the "Copied" title.
    const std::string first = *tokens->token();
    EXPECT_EQ(find<QLabel>("http-token")->text().toStdString(),
              first.substr(0, 4) + "••••••••" + first.substr(39));
    find<QPushButton>("http-curl-copy")->click();
    EXPECT_EQ(buttonsReadingCopied(), (std::vector<std::string>{"Copy the curl example"}));
    find<QPushButton>("http-token-copy")->click();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->text().toStdString(), first);
    EXPECT_EQ(copied->data(Pasteboard::passwordManagerHint), QByteArray("secret"));
    EXPECT_TRUE(copied->hasFormat(AccessSettingsPane::concealedType));
    EXPECT_TRUE(copied->data(AccessSettingsPane::concealedType).isEmpty());
    EXPECT_EQ(pane->copied(), std::optional<std::string>("token"));
    EXPECT_TRUE(buttonsReadingCopied().empty());

    // The copied token opens the statistics through the curl example as shown.
    const QString firstToken = Pasteboard::text();
    const std::string example = find<CodeBlock>("http-curl")->text().toStdString();
    EXPECT_EQ(example, pane->curlExample());
    Answer answered = runCurl(example, firstToken);
    EXPECT_EQ(answered.status, 200) << answered.body;
    EXPECT_FALSE(nlohmann::json::parse(answered.body, nullptr, false).is_discarded()) << answered.body;

    // "Regenerate" only opens the dialog; "Cancel" leaves token and server alone.
    find<QPushButton>("http-token-regenerate")->click();
    ASSERT_TRUE(pane->regenerateDialog());
    EXPECT_TRUE(pane->confirmsRegenerate());
    EXPECT_EQ(pane->regenerateDialog()->text(), "Issue a new token?");
    EXPECT_EQ(pane->regenerateDialog()->informativeText(),
              "Anything configured with the old token stops working until you paste the new one.");
    auto button = [this](const char* title) -> QAbstractButton* {
        for (QAbstractButton* candidate : pane->regenerateDialog()->buttons())
            if (candidate->text() == title) return candidate;
        return nullptr;
    };
    ASSERT_TRUE(button("Cancel"));
    button("Cancel")->click();
    settle();
    EXPECT_FALSE(pane->confirmsRegenerate());
    EXPECT_EQ(tokens->token(), std::optional<std::string>(first));
    EXPECT_EQ(runCurl(example, firstToken).status, 200);

    // Revealed, then regenerated: the reveal goes off, the old token is refused, the new one answers.
    find<QPushButton>("http-token-reveal")->click();
    settle();
    EXPECT_EQ(find<QLabel>("http-token")->text().toStdString(), first);
    EXPECT_EQ(find<QPushButton>("http-token-reveal")->text(), "Hide");
    EXPECT_EQ(find<QPushButton>("http-token-reveal")->accessibleName(), "Hide the token");
    Confirmation::setNextAnswer(Confirmation::Answer::confirm);
    find<QPushButton>("http-token-regenerate")->click();
    EXPECT_FALSE(pane->regenerateDialog());
    EXPECT_FALSE(pane->confirmsRegenerate());
    testing::turnUntil([&] { return box->token.get() != std::optional<std::string>(first) && box->isHTTPRunning; });
    waitForStatus("listening on 127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(box->isRevealingToken);
    EXPECT_EQ(find<QPushButton>("http-token-reveal")->text(), "Reveal");
    EXPECT_EQ(runCurl(example, firstToken).status, 401);
    find<QPushButton>("http-token-copy")->click();
    const QString second = Pasteboard::text();
    EXPECT_EQ(second.toStdString(), *tokens->token());
    EXPECT_EQ(runCurl(example, second).status, 200);

    // A port typed into the field restarts the server there, and the curl example follows.
    int moved = freePort();
    while (moved == port) moved = freePort();
    commitPort(QString::number(moved));
    waitForStatus("listening on 127.0.0.1:" + std::to_string(moved));
    EXPECT_EQ(access().httpPort, moved);
    EXPECT_EQ(find<QLineEdit>("http-port")->text(), QString::number(moved));
    const std::string movedExample = find<CodeBlock>("http-curl")->text().toStdString();
    EXPECT_NE(movedExample.find(":" + std::to_string(moved) + "/v1/stats"), std::string::npos);
    EXPECT_EQ(runCurl(movedExample, second).status, 200);
    EXPECT_EQ(runCurl(example, second).status, 0) << "nothing listens on the old port";
}

TEST_F(AccessSettingsPaneTest, ThePortFieldStoresTheClampedIntegerAndRevertsAnythingElse) {
    setAccess([](ExternalAccessSettings& access) { access.enabled = true; });
    make(AccessSettingsPane::Options{{}, {}, std::string("http")});
    EXPECT_TRUE(pane->showsHTTP());
    EXPECT_EQ(find<QLineEdit>("http-port")->text(), "47615");
    struct Case {
        const char* typed;
        int stored;
    };
    const Case cases[] = {{"80", 1024}, {"70000", 65535}, {"abc", 65535}, {"", 65535}, {"50123", 50123}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        owner.reasons.clear();
        commitPort(c.typed);
        EXPECT_EQ(access().httpPort, c.stored);
        EXPECT_EQ(find<QLineEdit>("http-port")->text(), QString::number(c.stored));
        EXPECT_NE(find<CodeBlock>("http-curl")->text().indexOf(QString(":%1/v1/stats").arg(c.stored)), -1);
        EXPECT_TRUE(owner.reasons.empty()) << "a port change asks nobody";
    }
    EXPECT_EQ(find<QLabel>("http-status")->text(), "off");
}

TEST_F(AccessSettingsPaneTest, ASnippetCopyMarksOnlyItsOwnButton) {
    setAccess([](ExternalAccessSettings& access) { access.enabled = true; });
    make();
    ASSERT_EQ(pane->snippetRows().size(), 4u);
    EXPECT_EQ(find<CodeBlock>("access-helper-path")->text(), "/opt/Morrowlake/bin/morrowlake-cli");
    EXPECT_TRUE(buttonsReadingCopied().empty());

    for (const char* id : {"codex", "cursor"}) {
        SCOPED_TRACE(id);
        SnippetRow* row = find<SnippetRow>((std::string("snippet-") + id).c_str());
        row->copyButton()->click();
        EXPECT_EQ(Pasteboard::text().toStdString(), row->snippet.text);
        EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(Pasteboard::passwordManagerHint));
        EXPECT_EQ(buttonsReadingCopied(), (std::vector<std::string>{"Copy the " + row->snippet.title + " configuration"}));
    }
    find<QToolButton>("http-disclosure")->click();
    find<QPushButton>("http-curl-copy")->click();
    EXPECT_EQ(Pasteboard::text().toStdString(), pane->curlExample());
    EXPECT_EQ(buttonsReadingCopied(), (std::vector<std::string>{"Copy the curl example"}));
}

TEST_F(AccessSettingsPaneTest, TheClientsSectionFollowsWhereTheToolIs) {
    setAccess([](ExternalAccessSettings& access) { access.enabled = true; });
    struct Case {
        std::optional<std::string> path;
        bool bundled;
        const char* footnote;
    };
    const Case cases[] = {
        {"/usr/lib/morrowlake/morrowlake-cli", true,
         "Each client launches this helper and talks to it over its own pipe — no port, no network."},
        {"/home/a/build/CLI/morrowlake-cli", false,
         "This build has no bundled helper, so the snippets point at the nearest morrowlake-cli. An installed "
         "Morrowlake has one beside it."},
        {std::nullopt, false,
         "This build carries no morrowlake-cli and none was found beside it, so there is nothing for a client to "
         "launch. An installed Morrowlake has one beside it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.footnote);
        make(AccessSettingsPane::Options{[path = c.path] { return path; }, [bundled = c.bundled] { return bundled; },
                                         std::nullopt});
        EXPECT_EQ(pane->snippetRows().size(), c.path ? 4u : 0u);
        bool found = false;
        for (QLabel* label : find("clients")->findChildren<QLabel*>())
            found = found || (label->text() == QString::fromUtf8(c.footnote) && label->isVisibleTo(pane.get()));
        EXPECT_TRUE(found);
        if (c.path) {
            EXPECT_NE(pane->snippetRows()[0]->snippet.text.find(*c.path), std::string::npos);
        }
    }
}

TEST_F(AccessSettingsPaneTest, AFailedChangeIsSaidUnderItsOwnSwitchNamingWhatStaysOff) {
    setAccess([](ExternalAccessSettings& access) {
        access.enabled = true;
        access.stats = false;
    });
    make();
    find<QToolButton>("http-disclosure")->click();
    settle();
    owner.outcome = Outcome::unavailable;

    find<QCheckBox>("http-enabled")->click();
    settle();
    EXPECT_FALSE(find<QCheckBox>("http-enabled")->isChecked());
    ASSERT_TRUE(shows("http-enabled-failure"));
    const std::string said = find<QLabel>("http-enabled-failure")->text().toStdString();
    EXPECT_EQ(said.rfind("Serving on 127.0.0.1 stays off", 0), 0u) << said;
    EXPECT_EQ(said.find("Agent access"), std::string::npos) << "access is on already";
    EXPECT_FALSE(shows("access-enabled-failure"));
    EXPECT_FALSE(shows("access-scopes-failure"));
    if (const char* binaries = std::getenv("MORROWLAKE_TEST_BINARY_DIR")) {
        const std::filesystem::path shots = std::filesystem::path(binaries) / "screenshots";
        std::filesystem::create_directories(shots);
        testing::renderWidget(*find("http")).save(QString::fromStdString((shots / "AccessSettingsPane-http-failure.png").string()));
    }

    find<QCheckBox>("access-scope-stats")->click();
    settle();
    ASSERT_TRUE(shows("access-scopes-failure"));
    EXPECT_EQ(find<QLabel>("access-scopes-failure")->text().toStdString().rfind("The scope stays off", 0), 0u);

    // A change that goes through clears its line.
    owner.outcome = Outcome::confirmed;
    find<QCheckBox>("http-enabled")->click();
    settle();
    EXPECT_TRUE(find<QCheckBox>("http-enabled")->isChecked());
    EXPECT_FALSE(shows("http-enabled-failure"));
}

TEST_F(AccessSettingsPaneTest, TheToolIsLookedUpEachTimeAndTheSnippetsNameTheDataFolderInUse) {
    setAccess([](ExternalAccessSettings& access) { access.enabled = true; });
    helperPath = std::nullopt;
    make();
    EXPECT_TRUE(pane->snippetRows().empty());

    // The tool appears (installed meanwhile): the next evaluation of the pane finds it.
    helperPath = "/usr/bin/morrowlake-cli";
    setAccess([](ExternalAccessSettings& access) { access.stats = false; });
    ASSERT_EQ(pane->snippetRows().size(), 4u);
    EXPECT_EQ(find<CodeBlock>("access-helper-path")->text(), "/usr/bin/morrowlake-cli");

    // This data folder is not the default one, so every snippet names it.
    const std::string container = paths.container().string();
    ASSERT_FALSE(paths.isDefaultContainer());
    EXPECT_EQ(pane->snippetRows()[0]->snippet.text,
              "claude mcp add morrowlake --env MORROWLAKE_HOME=" + AccessSnippets::shellQuoted(container) +
                  " -- '/usr/bin/morrowlake-cli' mcp");
    for (SnippetRow* row : pane->snippetRows())
        EXPECT_NE(row->snippet.text.find("MORROWLAKE_HOME"), std::string::npos) << row->snippet.id;
}

TEST_F(AccessSettingsPaneTest, RecentReadsShowTheTwelveNewestAndClearEmptiesThemOnlyWhenTheLogWasCleared) {
    record(30);
    setAccess([](ExternalAccessSettings& access) { access.enabled = true; });
    make();
    std::vector<std::string> newest;
    for (int index = 30; index > 18; --index) newest.push_back("read-" + std::to_string(index));
    EXPECT_EQ(shownActions(), newest);
    EXPECT_FALSE(shows("recent-empty"));
    const QList<AccessLogRow*> rows = pane->findChildren<AccessLogRow*>();
    EXPECT_EQ(rows[0]->rowsLabel()->text(), QString::fromUtf8("—"));
    EXPECT_EQ(rows[0]->accessibleName(), "read-30 by mcp, no rows");
    EXPECT_EQ(rows[1]->rowsLabel()->text(), "29");
    EXPECT_EQ(rows[1]->accessibleName(), "read-29 by mcp, 29 rows");
    EXPECT_EQ(rows[1]->clientLabel()->text(), "mcp");

    // A read that fails keeps the list.
    database->write([](Connection& connection) {
        connection.execute("ALTER TABLE access_log RENAME TO access_log_kept");
        connection.execute("CREATE TABLE access_log (id INTEGER PRIMARY KEY)");
    });
    find<QPushButton>("recent-refresh")->click();
    settle();
    EXPECT_EQ(shownActions(), newest);
    // So does a clear that fails.
    database->write([](Connection& connection) { connection.execute("DROP TABLE access_log"); });
    find<QPushButton>("recent-clear")->click();
    settle();
    EXPECT_EQ(shownActions(), newest);
    EXPECT_TRUE(find<QPushButton>("recent-clear")->isEnabled());

    database->write([](Connection& connection) { connection.execute("ALTER TABLE access_log_kept RENAME TO access_log"); });
    find<QPushButton>("recent-clear")->click();
    settle();
    EXPECT_TRUE(shownActions().empty());
    EXPECT_TRUE(shows("recent-empty"));
    EXPECT_EQ(find<QLabel>("recent-empty")->text(), QString::fromUtf8("Nothing has read Morrowlake’s data yet."));
    EXPECT_FALSE(find<QPushButton>("recent-clear")->isEnabled());
    EXPECT_EQ(AccessLogStore(*database, clock).count(), 0);

    // What outside programs wrote shows as plain text, never as markup.
    AccessLogStore(*database, clock).record("<b>cli</b>", "<img src=x>", std::nullopt, 2);
    find<QPushButton>("recent-refresh")->click();
    settle();
    ASSERT_EQ(shownActions(), (std::vector<std::string>{"<img src=x>"}));
    AccessLogRow* row = pane->findChildren<AccessLogRow*>().front();
    for (QLabel* label : {row->clientLabel(), row->actionLabel()}) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(row->clientLabel()->text(), "<b>cli</b>");
    EXPECT_EQ(row->accessibleName(), "<img src=x> by <b>cli</b>, 2 rows");
}

TEST_F(AccessSettingsPaneTest, TheAnchorExpandsAndScrollsAfterTheDelay) {
    setAccess([](ExternalAccessSettings& access) { access.enabled = true; });
    struct Case {
        std::optional<std::string> anchor;
        bool expanded;
        const char* scrolledTo;
    };
    const Case cases[] = {
        {std::string("http"), true, "http"},
        {std::string("recent"), false, "recent"},
        {std::string("nowhere"), false, nullptr},
        {std::nullopt, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor.value_or("unset"));
        testing::ManualDelays delays;
        make(AccessSettingsPane::Options{{}, {}, c.anchor});
        pane->resize(560, 300);
        testing::processWidgetEvents();
        EXPECT_EQ(pane->showsHTTP(), c.expanded);
        EXPECT_EQ(pane->verticalScrollBar()->value(), 0);
        delays.advance(std::chrono::milliseconds(399));
        EXPECT_EQ(pane->verticalScrollBar()->value(), 0);
        delays.advance(std::chrono::milliseconds(1));
        const int expected = c.scrolledTo ? find(c.scrolledTo)->y() : 0;
        EXPECT_EQ(pane->verticalScrollBar()->value(), std::min(expected, pane->verticalScrollBar()->maximum()));
        if (c.scrolledTo) {
            EXPECT_GT(pane->verticalScrollBar()->value(), 0);
        }
    }
}

TEST_F(AccessSettingsPaneTest, ARevealedTokenDoesNotOutliveThePaneAndCollapsingLoadsItAgain) {
    setAccess([](ExternalAccessSettings& access) { access.enabled = true; });
    tokens->ensureToken();
    make();
    EXPECT_EQ(box->token.get(), std::nullopt) << "read only once the section is expanded";
    find<QToolButton>("http-disclosure")->click();
    testing::turnUntil([&] { return box->token.get().has_value(); });
    box->token = std::nullopt;
    find<QToolButton>("http-disclosure")->click();
    find<QToolButton>("http-disclosure")->click();
    testing::turnUntil([&] { return box->token.get().has_value(); });
    EXPECT_EQ(box->token.get(), tokens->token());

    find<QPushButton>("http-token-reveal")->click();
    EXPECT_TRUE(box->isRevealingToken);
    pane.reset();
    EXPECT_FALSE(box->isRevealingToken);
}

TEST_F(AccessSettingsPaneTest, ThePaneMatchesItsGoldenImagesInLightAndDark) {
    setAccess([](ExternalAccessSettings& access) {
        access.enabled = true;
        access.places = access.digests = access.stats = access.rawEvents = false;
    });
    record(3);
    tokens->ensureToken();
    for (auto [choice, name] : {std::pair{Appearance::Choice::light, "light"}, std::pair{Appearance::Choice::dark, "dark"}}) {
        SCOPED_TRACE(name);
        Appearance::set(choice);
        make(AccessSettingsPane::Options{{}, {}, std::string("http")});
        pane->resize(560, 1800);
        testing::processWidgetEvents();
        // The anchor's scroll waits its delay, which a loaded machine reaches before the
        // render: the image is the pane's top either way.
        pane->verticalScrollBar()->setValue(0);
        testing::replaceShownText(*pane, QString::fromStdString(folder.path().string()), "/tmp/morrowlake-test-golden");
        const QImage image = testing::renderWidget(*pane);
        EXPECT_EQ(image.pixelColor(2, 2).lightness() < 128, choice == Appearance::Choice::dark);
        testing::expectMatchesGoldenImage(image, __FILE__, "AccessSettingsPane-" + std::string(name));
    }
    Appearance::set(Appearance::Choice::light);
}

}  // namespace
}  // namespace morrowlake
