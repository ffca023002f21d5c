// The two data panes as the application opens them over the tool's demonstration folder: the
// Retention pane measures the database live, and the Privacy pane's export writes the range.

#include "App/UI/Settings/Privacy/PrivacySettingsPane.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Model/AppModel.hpp"
#include "App/UI/Controls/ClearHistoryMenu.hpp"
#include "App/UI/Settings/Privacy/ExportControls.hpp"
#include "App/UI/Settings/Retention/RetentionSettingsPane.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/DemonstrationFolder.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::run;

class PrivacySettingsPaneDemonstrationTest : private testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void TearDown() override {
        pane.reset();
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        testing::processWidgetEvents();
        settle();
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
    }
    void settle() {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::drainMainLoop();
        testing::processWidgetEvents();
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<PrivacySettingsPane> pane;
};

// Both data panes over the tool's demonstration folder, opened with its own key file as the
// application opens it; the Privacy pane's export writes the range and says so under its button.
TEST_F(PrivacySettingsPaneDemonstrationTest, BothDataPanesOverTheDemonstrationFolder) {
    const fs::path demo = folder / "demo";
    testing::fillDemonstrationFolder(demo);
    testing::ScopedEnvironment temporaryRoots{"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"};
    StartupServices given = services();
    given.keyStore = StartupServices::live().keyStore;
    model = std::make_unique<AppModel>(AppPaths{demo}, std::make_shared<SystemClock>(), true,
                                       std::make_shared<AccessBox>(), std::move(given));
    model->maintenance.setServices(maintenanceServices());
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    model->dismissOnboarding();

    const char* binaries = std::getenv("MORROWLAKE_TEST_BINARY_DIR");
    const fs::path shots = (binaries ? fs::path(binaries) : fs::temp_directory_path()) / "screenshots";
    fs::create_directories(shots);
    auto picture = [&shots](QWidget& pane, const std::string& name) {
        pane.resize(680, static_cast<SettingsForm&>(pane).widget()->sizeHint().height() + 40);
        testing::processWidgetEvents();
        QImage image = testing::renderWidget(pane);
        EXPECT_TRUE(image.save(QString::fromStdString((shots / (name + ".png")).string())));
    };

    {
        RetentionSettingsPane retention(model->retention());
        retention.show();
        settle();
        testing::runUntil([&retention] { return retention.sizeText() != QString::fromUtf8("\u2014"); });
        settle();
        EXPECT_NE(retention.sizeText(), "empty") << "the demonstration database is measured live";
        picture(retention, "RetentionSettingsPane-demonstration");
    }

    // The hook's state is read from the fixture's home folder.
    PrivacySettingsPane::Options options;
    options.savePanel = [this](const std::string& suggested) -> std::optional<fs::path> {
        fs::create_directories(folder / "out");
        return folder / "out" / suggested;
    };
    pane = std::make_unique<PrivacySettingsPane>(model->privacyPane(), new ClearHistoryMenu(model->clearHistoryModel()),
                                                 std::move(options));
    pane->resize(680, 1500);
    pane->show();
    settle();
    pane->exportSession->from = std::chrono::system_clock::now() - std::chrono::hours(24 * 6);
    pane->exportControls()->exportButton()->click();
    testing::runUntil([this] { return pane->exportSession->message.get().has_value(); });
    settle();
    const auto [from, to] = pane->exportSession->dayKeys();
    const std::string file = "morrowlake-" + from + "_" + to + ".md";
    ASSERT_TRUE(fs::exists(folder / "out" / file));
    EXPECT_GT(fs::file_size(folder / "out" / file), 1000u);
    const QString line = pane->exportControls()->resultLine()->text();
    EXPECT_TRUE(line.startsWith("Exported 7 day records")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QString::fromStdString(" to " + file + "."))) << line.toStdString();
    picture(*pane, "PrivacySettingsPane-demonstration");
}

}  // namespace
}  // namespace morrowlake
