// The stored settings as the application model gives them to a settings section, over a real
// data folder: a save lands in settings.json and capture follows at once; before start-up a
// save is refused with the reason and writes nothing.

#include "App/Features/Settings/StoredSettings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Model/AppModel.hpp"
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

using nlohmann::json;
using testing::run;
using testing::value;

class StoredSettingsTest : public testing::AppModelFixture {
protected:
    void TearDown() override {
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
    }
    json stored() const { return json::parse(testing::readFile(paths.settingsURL())); }

    std::unique_ptr<AppModel> model;
};

TEST_F(StoredSettingsTest, ASaveLandsInSettingsJSONAndCaptureFollowsAtOnce) {
    model = makeModel();
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    StoredSettings& settings = model->storedSettings();
    EXPECT_TRUE(value(settings.updateAndRestart([](Settings& s) { s.ignoredDomains = {"example.com"}; })));
    EXPECT_EQ(stored()["ignoredDomains"], json::array({"example.com"}));
    EXPECT_EQ(settings.value().ignoredDomains, std::vector<std::string>{"example.com"});
    EXPECT_EQ(model->captureWiring()->settings.ignoredDomains, std::vector<std::string>{"example.com"})
        << "capture follows at once";
    EXPECT_EQ(settings.error(), std::nullopt);
}

TEST_F(StoredSettingsTest, BeforeStartUpASaveIsRefusedWithTheReasonAndWritesNothing) {
    model = makeModel();
    StoredSettings& settings = model->storedSettings();
    EXPECT_FALSE(value(settings.updateAndRestart([](Settings& s) { s.ignoredDomains = {"example.com"}; })));
    EXPECT_EQ(settings.error(), "Settings are unavailable until Morrowlake finishes starting.");
    EXPECT_EQ(settings.value().ignoredDomains, Settings::defaultSettings().ignoredDomains);
    EXPECT_FALSE(std::filesystem::exists(paths.settingsURL()));
}

}  // namespace
}  // namespace morrowlake
