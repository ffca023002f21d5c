#pragma once

// The main window over a started application model of the fixture (onboarding already done, so
// no sheet comes up by itself), with memory defaults and recorded operations.

#include <QApplication>

#include <asio/post.hpp>

#include <filesystem>
#include <latch>
#include <memory>
#include <vector>

#include "App/Model/AppModel.hpp"
#include "App/UI/MainWindow/MainWindow.hpp"
#include "App/UI/Snapshot/SnapshotDriver.hpp"
#include "App/UI/ViewParts.hpp"
#include "Core/Settings/SettingsStore.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake::testing {

// What the window's operations were asked.
struct WindowCalls {
    int retries = 0;
    std::vector<std::filesystem::path> revealed;
};

inline MainTask<void> countedRetry(std::shared_ptr<WindowCalls> calls) {
    ++calls->retries;
    co_return;
}

class MainWindowFixture : public WidgetApplicationFirst, public AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        Settings completed = Settings::defaultSettings();
        completed.onboardingCompleted = true;
        std::filesystem::create_directories(paths.container());
        SettingsStore(paths).save(completed);
        model = makeModel();
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        ASSERT_FALSE(model->onboarding());
    }
    void TearDown() override {
        SnapshotDriver::shared().forcedSection = std::nullopt;
        window.reset();
        for (QWidget* top : QApplication::topLevelWidgets()) top->close();
        runUntil([this] { return !model->isBootstrapping(); });
        settlePools();
        drainMainLoop();
        processWidgetEvents();
        Appearance::set(Appearance::Choice::light);
    }

    MainWindow::Operations operations() {
        MainWindow::Operations recorded;
        recorded.retryBootstrap = [calls = calls] { return countedRetry(calls); };
        recorded.revealFile = [calls = calls](const std::filesystem::path& file) { calls->revealed.push_back(file); };
        return recorded;
    }
    MainWindow& makeWindow() {
        window = std::make_unique<MainWindow>(mainWindowParts(*model), defaults, operations());
        window->resize(1100, 700);
        return *window;
    }
    MainWindow& showWindow() {
        if (!window) makeWindow();
        window->show();
        settle();
        return *window;
    }
    void settle() {
        drainMainLoop();
        processWidgetEvents();
    }
    // The Activity page's loads run on the pools: each round waits until every thread of both
    // pools is free at once (so no job started before still runs), then turns the loop for what
    // they handed back, which may start the next job (a load's render).
    void settlePools() {
        const std::pair<asio::any_io_executor, std::ptrdiff_t> pools[] = {{threads->executor(), 2},
                                                                          {threads->blocking(), 1}};
        for (int round = 0; round < 4; ++round) {
            for (const auto& [executor, count] : pools) {
                auto together = std::make_shared<std::latch>(count);
                auto finished = std::make_shared<std::latch>(count);
                for (std::ptrdiff_t thread = 0; thread < count; ++thread)
                    asio::post(executor, [together, finished] {
                        together->arrive_and_wait();
                        finished->count_down();
                    });
                finished->wait();
            }
            drainMainLoop();
        }
    }

    std::unique_ptr<AppModel> model;
    std::shared_ptr<MemoryUserDefaults> defaults = std::make_shared<MemoryUserDefaults>();
    std::shared_ptr<WindowCalls> calls = std::make_shared<WindowCalls>();
    std::unique_ptr<MainWindow> window;
};

}  // namespace morrowlake::testing
