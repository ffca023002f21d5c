// The access pane's model over a real access box (its keyring a stand-in, its pool polled here)
// and an in-memory database, with the owner's consent services recorded.

#include "App/Features/Settings/Access/AccessPaneModel.hpp"

#include <gtest/gtest.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Access/AccessLogStore.hpp"
#include "App/Access/AccessBox.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

// A keyring that counts its reads and replacements.
class AccessPaneTokens final : public AccessTokenProviding {
public:
    std::optional<std::string> token() override {
        ++reads;
        return stored;
    }
    std::string ensureToken() override {
        if (!stored) stored = "token-first-abcdefghijklmnopqrstuvwxyz0123";
        return *stored;
    }
    std::string regenerate() override {
        stored = "token-second-abcdefghijklmnopqrstuvwxyz012";
        calls->push_back("regenerate");
        return *stored;
    }

    std::optional<std::string> stored = std::string("token-first-abcdefghijklmnopqrstuvwxyz0123");
    std::shared_ptr<std::vector<std::string>> calls;
    int reads = 0;
};

MainTask<bool> refuseAccessPaneSave(std::function<void(Settings&)>) { co_return false; }
MainTask<void> ignoreAccessPaneWiFi(bool, std::function<void()>) { co_return; }

MainTask<std::optional<std::string>> answerAccessCall(std::shared_ptr<std::vector<std::string>> calls, std::string call,
                                            std::optional<std::string> failure) {
    calls->push_back(std::move(call));
    co_return failure;
}

class AccessPaneModelTest : public ::testing::Test {
protected:
    AccessPaneModelTest() {
        testing::qtApplication();
        tokens->calls = calls;
        box = std::make_shared<AccessBox>(tokens, pool.get_executor(), [](const AccessServerParts&) {
            return std::shared_ptr<AccessServer>();
        });
        AccessPaneModel::Services services{
            [this](bool enabled) { return answerAccessCall(calls, enabled ? "access on" : "access off", failure); },
            [this](std::function<void(ExternalAccessSettings&)>) { return answerAccessCall(calls, "update", failure); },
            [this] { return open ? database : nullptr; },
            [] { return std::optional<std::string>("/data folder"); },
        };
        model = std::make_unique<AccessPaneModel>(settings, *box, std::move(services));
    }

    // Runs `task` to its end, the keyring's calls answered as they come.
    void finish(MainTask<void> task) {
        bool done = false;
        MainTask<void>::startDetached(track(std::move(task), &done));
        for (int round = 0; round < 16 && !done; ++round) {
            testing::drainMainLoop();
            pool.restart();
            pool.poll();
        }
        testing::drainMainLoop();
        ASSERT_TRUE(done);
    }
    void answerKeyring() {
        for (int round = 0; round < 4; ++round) {
            testing::drainMainLoop();
            pool.restart();
            pool.poll();
        }
        testing::drainMainLoop();
    }
    static MainTask<void> track(MainTask<void> task, bool* done) {
        co_await std::move(task);
        *done = true;
    }
    template <typename T>
    static MainTask<void> into(MainTask<T> task, T* result) {
        *result = co_await std::move(task);
    }
    void logReads(int count) {
        AccessLogStore log(*database, SystemClock::shared());
        for (int n = 0; n < count; ++n) log.record("mcp", "stats", std::nullopt, n);
    }

    asio::io_context pool;
    asio::executor_work_guard<asio::io_context::executor_type> keep{pool.get_executor()};
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<AccessPaneTokens> tokens = std::make_shared<AccessPaneTokens>();
    std::shared_ptr<AccessBox> box;
    StoredSettings settings{StoredSettings::Saves{refuseAccessPaneSave, ignoreAccessPaneWiFi}};
    std::shared_ptr<Database> database = Database::openInMemory();
    bool open = true;
    std::optional<std::string> failure;
    std::unique_ptr<AccessPaneModel> model;
};

TEST_F(AccessPaneModelTest, ASwitchIsSavedThenTheRecentReadsAreReadAgainAndItsFailureAnswered) {
    logReads(3);
    failure = "The consent row could not be stored.";
    std::optional<std::string> answered;
    finish(into(model->setEnabled(true), &answered));
    EXPECT_EQ(*calls, std::vector<std::string>{"access on"});
    EXPECT_EQ(answered, failure);
    EXPECT_EQ(box->recent->size(), 3u) << "the reads are read again after the save, whatever it answered";
    EXPECT_EQ(model->dataFolder(), std::optional<std::string>("/data folder"));
}

TEST_F(AccessPaneModelTest, TheLogIsReadAndClearedOnlyOnceTheDatabaseIsOpen) {
    logReads(2);
    open = false;
    finish(model->reloadRecent());
    EXPECT_TRUE(box->recent->empty());
    open = true;
    finish(model->reloadRecent());
    ASSERT_EQ(box->recent->size(), 2u);
    open = false;
    finish(model->clearLog());
    EXPECT_EQ(box->recent->size(), 2u) << "nothing is cleared before start-up";
    open = true;
    finish(model->clearLog());
    EXPECT_TRUE(box->recent->empty());
    finish(model->reloadRecent());
    EXPECT_TRUE(box->recent->empty()) << "the log itself was cleared";
}

TEST_F(AccessPaneModelTest, ANewTokenIsMadeBeforeTheSettingsAreAppliedAgain) {
    finish(model->regenerateToken());
    EXPECT_EQ(*calls, (std::vector<std::string>{"regenerate", "update"}));
    EXPECT_EQ(box->token, tokens->stored);
}

TEST_F(AccessPaneModelTest, EachChangeToWantingTheTokenReadsItOnce) {
    ExternalAccessSettings on;
    on.enabled = true;
    on.httpEnabled = false;
    finish(box->apply(on, AccessBox::Store{database, SystemClock::shared()}));
    ASSERT_EQ(tokens->reads, 0);

    model->setTokenWanted(false);
    answerKeyring();
    EXPECT_EQ(tokens->reads, 0) << "not wanted: nothing is read";
    model->setTokenWanted(true);
    answerKeyring();
    EXPECT_EQ(tokens->reads, 1);
    EXPECT_EQ(box->token, tokens->stored);
    model->setTokenWanted(true);
    answerKeyring();
    EXPECT_EQ(tokens->reads, 1) << "still wanted: no second read";
    model->setTokenWanted(false);
    model->setTokenWanted(true);
    answerKeyring();
    EXPECT_EQ(tokens->reads, 2) << "wanted again after a pane went: read again";
}

}  // namespace
}  // namespace morrowlake
