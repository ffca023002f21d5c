#include "App/Model/AppModel.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "Access/AccessSettingsBox.hpp"
#include "App/Access/AccessBox.hpp"
#include "App/Features/Settings/Access/AccessPaneModel.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Presentation/AccessConfirmation.hpp"
#include "Core/Settings/SettingsStore.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using Outcome = OwnerConfirmation::Outcome;
using testing::run;

MainTask<void> keepAnswer(MainTask<bool> task, std::optional<bool>* answer) { answer->emplace(co_await std::move(task)); }

bool saved(MainTask<bool> task) {
    std::optional<bool> answer;
    MainTask<void>::startDetached(keepAnswer(std::move(task), &answer));
    testing::turnUntil([&answer] { return answer.has_value(); });
    return answer.value_or(false);
}

class FakeTokens final : public AccessTokenProviding {
public:
    std::optional<std::string> token() override { return stored; }
    std::string ensureToken() override {
        if (!stored) stored = "app-model-access-test-token-0123456789abcdef";
        return *stored;
    }
    std::string regenerate() override {
        stored = "app-model-access-test-token-" + std::to_string(++regenerations) + "-abcdefghijklmnop";
        return *stored;
    }
    int regenerations = 0;
    std::optional<std::string> stored;
};

MainTask<Outcome> answer(Outcome outcome) { co_return outcome; }

class AppModelAccessTest : public testing::AppModelFixture {
protected:
    // A started model whose keys live in the data folder, as the command-line tool finds them;
    // the owner confirmation answers `outcome` and records the reasons it was asked with.
    std::unique_ptr<AppModel> startedModel(Outcome outcome) {
        StartupServices given = services();
        given.keyStore = StartupServices::live().keyStore;
        box = std::make_shared<AccessBox>(tokens, threads->blocking(), AccessBox::liveServer(threads->context()));
        auto model = std::make_unique<AppModel>(paths, clock, true, box, std::move(given));
        model->setConfirmOwner([this, outcome](std::string reason) {
            reasons.push_back(std::move(reason));
            return answer(outcome);
        });
        run(model->bootstrap());
        EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        return model;
    }

    // settings.json's consent as written; the defaults while there is no file.
    ExternalAccessSettings savedConsent() {
        if (!std::filesystem::exists(paths.settingsURL())) return Settings::defaultSettings().externalAccess;
        return SettingsStore(paths.settingsURL()).load().externalAccess;
    }

    std::shared_ptr<FakeTokens> tokens = std::make_shared<FakeTokens>();
    std::shared_ptr<AccessBox> box;
    std::vector<std::string> reasons;
};

ExternalAccessSettings on() {
    ExternalAccessSettings settings;
    settings.enabled = true;
    return settings;
}

TEST_F(AppModelAccessTest, WideningAsksTheOwnerAndEachOutcomeDecidesTheChange) {
    using Change = std::function<void(ExternalAccessSettings&)>;
    ExternalAccessSettings placesOff = on();
    placesOff.places = false;
    ExternalAccessSettings withHTTP = on();
    withHTTP.httpPort = 0;  // the system picks a free port
    struct Case {
        const char* name;
        ExternalAccessSettings before;
        Change change;
        std::optional<std::string> reason;
    } cases[] = {
        {"access on", ExternalAccessSettings{}, [](ExternalAccessSettings& a) { a.enabled = true; },
         "let other tools read your activity history"},
        {"a scope on", placesOff, [](ExternalAccessSettings& a) { a.places = true; },
         "let connected tools read more of your activity history"},
        {"HTTP on", withHTTP,
         [](ExternalAccessSettings& a) { a.httpEnabled = true; },
         "open its local API to other programs on this computer"},
        {"a scope off", on(), [](ExternalAccessSettings& a) { a.stats = false; }, std::nullopt},
        {"the port", on(), [](ExternalAccessSettings& a) { a.httpPort = 50123; }, std::nullopt},
        {"access off", on(), [](ExternalAccessSettings& a) { a.enabled = false; }, std::nullopt},
        {"HTTP on while access is off", ExternalAccessSettings{},
         [](ExternalAccessSettings& a) { a.httpEnabled = true; }, std::nullopt},
    };
    for (const Case& c : cases) {
        for (Outcome outcome : {Outcome::confirmed, Outcome::declined, Outcome::unavailable}) {
            SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(static_cast<int>(outcome)));
            std::filesystem::remove_all(paths.container());
            reasons.clear();
            auto model = startedModel(outcome);
            // The starting consent, saved as start-up would have it.
            ExternalAccessSettings start = c.before;
            EXPECT_TRUE(saved(model->updateSettings([start](Settings& s) { s.externalAccess = start; })));
            run(model->storeConsent(start));
            run(box->apply(start, AccessBox::Store{model->database(), model->sharedClock()}));
            model->setSettingsError(std::nullopt);

            ExternalAccessSettings changed = c.before;
            c.change(changed);
            const std::optional<std::string> failure = testing::value(model->updateAccess(c.change));

            const bool goesAhead = !c.reason || outcome == Outcome::confirmed;
            const ExternalAccessSettings expected = goesAhead ? changed : c.before;
            if (c.reason) {
                EXPECT_EQ(reasons, std::vector<std::string>{*c.reason});
            } else {
                EXPECT_TRUE(reasons.empty());
            }
            EXPECT_EQ(model->settings().externalAccess, expected);
            EXPECT_EQ(savedConsent(), expected);
            EXPECT_EQ(storedConsent(*model->database()), expected);
            ASSERT_TRUE(box->consent());
            EXPECT_EQ(box->consent()->access(), expected) << "what the running server's queries obey";
            // Said to the control that asked, naming what stays off; never left for the
            // settings window.
            if (c.reason && outcome == Outcome::unavailable) {
                EXPECT_EQ(failure, AccessConfirmation::unavailableFor(c.before, changed));
                EXPECT_EQ(failure == AccessConfirmation::unavailable, !c.before.enabled) << failure.value_or("");
            } else {
                EXPECT_EQ(failure, std::nullopt);
            }
            EXPECT_EQ(model->settingsError(), std::nullopt);
            EXPECT_EQ(box->isHTTPRunning.get(), expected.enabled && expected.httpEnabled) << box->lastError->value_or("");
            run(model->shutdown());
            EXPECT_FALSE(box->isHTTPRunning) << "shutdown stops the server";
            // The next case removes the folder: nothing of this one may still hold its database,
            // or its last close would unlink the next case's journal files.
            model.reset();
            box.reset();
            const std::string database = paths.databaseURL().string();
            testing::turnUntil([&database] {
                return !std::filesystem::exists(database + "-wal") && !std::filesystem::exists(database + "-shm");
            });
        }
    }
}

TEST_F(AppModelAccessTest, SetExternalAccessAndStartUpApplyTheConsent) {
    auto model = startedModel(Outcome::confirmed);
    run(model->setExternalAccess(true));
    EXPECT_TRUE(model->settings().externalAccess.enabled);
    EXPECT_EQ(reasons, std::vector<std::string>{"let other tools read your activity history"});
    run(model->updateAccess([](ExternalAccessSettings& access) {
        access.httpEnabled = true;
        access.httpPort = 0;
    }));
    ASSERT_TRUE(box->isHTTPRunning) << box->lastError->value_or("");
    run(model->shutdown());
    EXPECT_FALSE(box->isHTTPRunning);
    model.reset();

    // A new launch over the same folder starts the server from the stored consent, unasked.
    reasons.clear();
    auto again = startedModel(Outcome::declined);
    testing::turnUntil([this] { return box->isHTTPRunning.get(); });
    EXPECT_TRUE(box->isHTTPRunning);
    EXPECT_TRUE(reasons.empty());
    run(again->shutdown());
}

TEST_F(AppModelAccessTest, AnUnchangedUpdateStartsTheServerAgainAfterRegenerate) {
    auto model = startedModel(Outcome::confirmed);
    run(model->updateAccess([](ExternalAccessSettings& access) {
        access.enabled = true;
        access.httpEnabled = true;
        access.httpPort = 0;
    }));
    ASSERT_TRUE(box->isHTTPRunning) << box->lastError->value_or("");
    const auto first = box->token.get();
    reasons.clear();

    run(box->regenerateToken());
    EXPECT_FALSE(box->isHTTPRunning);
    EXPECT_NE(box->token, first);

    run(model->updateAccess([](ExternalAccessSettings&) {}));
    EXPECT_TRUE(reasons.empty()) << "nothing widened";
    EXPECT_TRUE(box->isHTTPRunning);
    EXPECT_EQ(box->token, tokens->stored) << "the server runs with the new token";
    run(model->shutdown());
}

TEST_F(AppModelAccessTest, TheCommandLineToolSeesEveryConsentChange) {
    testing::TemporaryDirectory home;
    auto status = [&] {
        testing::CLIProcess tool({"access", "status"},
                                 testing::cliEnvironment({{"HOME", home.path().string()},
                                                          {"MORROWLAKE_HOME", paths.container().string()}}));
        return tool.finish();
    };
    auto model = startedModel(Outcome::confirmed);
    auto before = status();
    EXPECT_NE(before.out.find("  enabled    no"), std::string::npos) << before.out << before.err;

    run(model->setExternalAccess(true));
    auto enabled = status();
    EXPECT_EQ(enabled.status, 0) << enabled.err;
    EXPECT_NE(enabled.out.find("  enabled    yes"), std::string::npos) << enabled.out;

    run(model->updateAccess([](ExternalAccessSettings& access) { access.rawEvents = false; }));
    auto narrowed = status();
    EXPECT_NE(narrowed.out.find("  withheld   raw_events"), std::string::npos) << narrowed.out;
    run(model->shutdown());
}

// The sidebar's quick switch goes through the access pane's model: only turning access on asks
// the owner, and a failure is answered to the switch, never left for the settings window.
TEST_F(AppModelAccessTest, TheAccessPanesSwitchAsksTheOwnerOnlyToTurnAccessOn) {
    struct Step {
        const char* name;
        Outcome outcome;
        bool wanted;
        bool enabledAfter;
        bool asks;
        std::optional<std::string> failure;
    } steps[] = {
        {"declined", Outcome::declined, true, false, true, std::nullopt},
        {"unavailable", Outcome::unavailable, true, false, true, std::string(AccessConfirmation::unavailable)},
        {"confirmed", Outcome::confirmed, true, true, true, std::nullopt},
        {"off", Outcome::declined, false, false, false, std::nullopt},
    };
    auto model = startedModel(Outcome::confirmed);
    Outcome outcome = Outcome::confirmed;
    model->setConfirmOwner([this, &outcome](std::string reason) {
        reasons.push_back(std::move(reason));
        return answer(outcome);
    });
    AccessPaneModel& pane = model->accessPane();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        outcome = step.outcome;
        reasons.clear();
        const std::optional<std::string> failure = testing::value(pane.setEnabled(step.wanted));
        EXPECT_EQ(failure, step.failure);
        EXPECT_EQ(pane.access().enabled, step.enabledAfter);
        EXPECT_EQ(reasons.size(), step.asks ? 1u : 0u);
        EXPECT_EQ(model->settingsError(), std::nullopt) << "nothing is left for the settings window to show later";
    }
    run(model->shutdown());
}

}  // namespace
}  // namespace morrowlake
