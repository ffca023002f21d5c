#include "App/Model/AppModel.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "App/Capture/CaptureWiring.hpp"
#include "Core/Trackers/ActivityTrackerFile.hpp"
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

using testing::run;
using testing::value;

class AppModelDiagnosticsTest : public testing::AppModelFixture {
protected:
    const DiagnosticReport::Section* section(const DiagnosticReport& report, const std::string& title) {
        for (const DiagnosticReport::Section& s : report.sections) {
            if (s.title == title) return &s;
        }
        return nullptr;
    }
};

TEST_F(AppModelDiagnosticsTest, AStartedModelReportsItsDatabaseAndHidesItsTrackerNames) {
    auto model = makeModel();
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    // The live sources, with the home folder and the configuration inside the test's folder.
    const Environment environment = {{"HOME", folder.path().string()},
                                     {"XDG_CONFIG_HOME", (folder / "config").string()}};
    model->setDiagnosticSources(DiagnosticSources::live(paths, environment));
    ActivityTrackerFile::save({ActivityTracker(ActivityTracker::makeID(), "Harbour Renovation", {})},
                              ActivityTrackerFile::url(paths.container()));
    std::filesystem::create_directories(folder / "config" / "autostart");
    std::ofstream(folder / "config" / "autostart" / "com.morrowlake.app.desktop") << "[Desktop Entry]\nExec=morrowlake\n";
    model->access().lastError = "Harbour Renovation could not bind";

    const DiagnosticReport report = value(model->makeDiagnosticReport());

    const DiagnosticReport::Section* database = section(report, "Database");
    ASSERT_TRUE(database);
    ASSERT_FALSE(database->rows.empty());
    EXPECT_NE(database->rows.front().value, "not open") << "the open database's facts are read";
    ASSERT_TRUE(section(report, "Settings"));
    ASSERT_TRUE(section(report, "Permissions"));
    EXPECT_EQ(section(report, "Permissions")->rows.at(2), (DiagnosticReport::Row{"login item", "enabled"}));
    EXPECT_EQ(section(report, "Permissions")->rows.at(1), (DiagnosticReport::Row{"Location", "not needed on this system"}));
    ASSERT_TRUE(section(report, "Services"));
    EXPECT_EQ(section(report, "Services")->rows.at(0), (DiagnosticReport::Row{"updates", "not in this build"}));
    EXPECT_EQ(report.text.find("Harbour Renovation"), std::string::npos) << report.text;
    EXPECT_NE(report.text.find("local API error"), std::string::npos);
    EXPECT_NE(report.text.find("not available on this system"), std::string::npos);

    run(model->pauseCapture(PauseDuration::oneHour));
    ASSERT_TRUE(model->captureWiring() && model->captureWiring()->pausedUntil());
    EXPECT_EQ(model->diagnosticState(),
              "Capture paused until " + AppDiagnostics::dateAndTime(*model->captureWiring()->pausedUntil()));
    run(model->shutdown());
}

}  // namespace
}  // namespace morrowlake
