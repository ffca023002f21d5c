// One export over a started model's real database and data folder, with a save panel the test
// answers.

#include "App/Features/Settings/Privacy/ExportModel.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Model/AppModel.hpp"
#include "App/Model/SettingsSources.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Trackers/ActivityTrackerFile.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::run;
using testing::value;

// Noon UTC of a day of April 2024.
Instant april(int day) { return Instant(std::chrono::seconds(1711929600 + (day - 1) * 86400 + 12 * 3600)); }

class ExportModelTest : public testing::AppModelFixture {
protected:
    void TearDown() override {
        AtomicFile::faultHookForTesting() = nullptr;
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
    }

    void start() {
        model = makeModel();
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        model->dismissOnboarding();
        // An hour at the desk on each of the last days of April, in the text editor.
        for (int day = 25; day <= 30; ++day) {
            const int64_t start = unixSeconds(april(day)) - 3600, end = unixSeconds(april(day));
            sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_start', "
                "'{\"reason\":\"launch\"}')",
                {start});
            sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_end', "
                "'{\"reason\":\"idle\"}')",
                {end});
            sql("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', "
                "'org.gnome.TextEditor', '{\"app\":\"Text Editor\",\"title\":\"notes.md\"}', ?, 1)",
                {start, end});
        }
    }
    void sql(const std::string& statement, const DatabaseArguments& arguments) {
        model->database()->write([&](Connection& db) { db.execute(statement, arguments); });
    }

    std::shared_ptr<ExportModel> session(Instant from, Instant to, DigestExporter::Format format) {
        auto made = std::make_shared<ExportModel>(clock->now());
        made->from = from;
        made->to = to;
        made->format = format;
        return made;
    }

    // Saves into the out folder under the offered name, or cancels.
    ExportModel::SavePanel panel(bool confirms = true) {
        return [this, confirms](const std::string& suggested) -> std::optional<fs::path> {
            offered.push_back(suggested);
            if (!confirms) return std::nullopt;
            return out / suggested;
        };
    }

    testing::ScopedTimeZone zone{"UTC"};
    std::unique_ptr<AppModel> model;
    fs::path out = [this] {
        fs::create_directories(folder / "out");
        return folder / "out";
    }();
    std::vector<std::string> offered;
};

TEST_F(ExportModelTest, StartsWithTheLastThirtyDaysAsMarkdownAndNoLine) {
    const ExportModel made(april(30), Calendar::inTimeZone("UTC"));
    EXPECT_EQ(made.from.get(), april(30) - std::chrono::hours(24 * 30));
    EXPECT_EQ(made.to.get(), april(30));
    EXPECT_EQ(made.format.get(), DigestExporter::Format::markdown);
    EXPECT_FALSE(made.message.get().has_value());
    EXPECT_FALSE(made.isExporting.get());
    EXPECT_NE(made.id, ExportModel(april(30)).id);
}

TEST_F(ExportModelTest, AFromAfterToExportsTheReversedRangeEarlierDayFirst) {
    start();
    auto exporting = session(april(28), april(25), DigestExporter::Format::json);
    EXPECT_TRUE(value(exporting->run(SettingsSources::exporting(*model), panel())));

    const std::string name = "morrowlake-2024-04-25_2024-04-28.json";
    EXPECT_EQ(offered, std::vector<std::string>{name});
    const json file = json::parse(testing::readFile(out / name));
    EXPECT_EQ(file["from"], "2024-04-25");
    EXPECT_EQ(file["to"], "2024-04-28");
    EXPECT_EQ(file["version"], 1);
    EXPECT_FALSE(file.contains("trackers")) << "no tracker, no trackers key";
    struct stat info {};
    ASSERT_EQ(::stat((out / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "owner-only, as every file that holds the history";

    const std::string& line = *exporting->message.get();
    EXPECT_EQ(line.rfind("Exported ", 0), 0u) << line;
    EXPECT_EQ(line.find("tracker"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" to " + name + ".")) << line;
    EXPECT_FALSE(exporting->isExporting.get());
}

TEST_F(ExportModelTest, OneDayIsOneDayRecordUnderTheSameKeyTwice) {
    start();
    auto exporting = session(april(30), april(30) + std::chrono::hours(3), DigestExporter::Format::markdown);
    EXPECT_TRUE(value(exporting->run(SettingsSources::exporting(*model), panel())));
    const std::string name = "morrowlake-2024-04-30_2024-04-30.md";
    EXPECT_EQ(offered, std::vector<std::string>{name});
    EXPECT_TRUE(fs::exists(out / name));
    EXPECT_EQ(exporting->message.get(), "Exported 1 day record to " + name + ".");
}

TEST_F(ExportModelTest, SavedTrackersAreLoadedAndExportedFirst) {
    start();
    ActivityTracker tracker(ActivityTracker::makeID(), "Writing", {{TrackerEntry::Kind::app, "org.gnome.TextEditor", "Text Editor"}});
    ActivityTrackerFile::save({tracker}, ActivityTrackerFile::url(paths.container()));
    auto exporting = session(april(29), april(30), DigestExporter::Format::json);
    EXPECT_TRUE(value(exporting->run(SettingsSources::exporting(*model), panel())));

    const json file = json::parse(testing::readFile(out / "morrowlake-2024-04-29_2024-04-30.json"));
    EXPECT_TRUE(file.contains("trackers"));
    EXPECT_EQ(exporting->message.get(),
              "Exported 1 tracker and 2 day records to morrowlake-2024-04-29_2024-04-30.json.");
}

TEST_F(ExportModelTest, ACancelClearsTheLineAndWritesNothing) {
    start();
    auto exporting = session(april(30), april(30), DigestExporter::Format::markdown);
    ASSERT_TRUE(value(exporting->run(SettingsSources::exporting(*model), panel())));
    ASSERT_TRUE(exporting->message.get().has_value());
    fs::remove(out / offered.front());

    EXPECT_FALSE(value(exporting->run(SettingsSources::exporting(*model), panel(false))));
    EXPECT_FALSE(exporting->message.get().has_value());
    EXPECT_FALSE(exporting->isExporting.get());
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(ExportModelTest, AFailedWriteSaysSoAndLeavesTheEarlierFileWhole) {
    start();
    const fs::path target = out / "morrowlake-2024-04-30_2024-04-30.md";
    testing::writeFile(target, "the earlier export");
    AtomicFile::faultHookForTesting() = [target](AtomicFile::Step step) {
        if (step == AtomicFile::Step::temporaryWritten) throw FileError(target, EIO, "Could not write the export.");
    };
    auto exporting = session(april(30), april(30), DigestExporter::Format::markdown);
    EXPECT_FALSE(value(exporting->run(SettingsSources::exporting(*model), panel())));
    EXPECT_EQ(exporting->message.get(), "Export failed: Could not write the export.");
    EXPECT_FALSE(exporting->isExporting.get());
    EXPECT_EQ(testing::readFile(target), "the earlier export");
}

TEST_F(ExportModelTest, ARunRefusesWithoutADatabaseOrWhileAnotherRuns) {
    model = makeModel();  // not started: no database
    auto exporting = session(april(30), april(30), DigestExporter::Format::markdown);
    exporting->message = "kept";
    EXPECT_FALSE(value(exporting->run(SettingsSources::exporting(*model), panel())));
    EXPECT_EQ(exporting->message.get(), "kept") << "nothing changes, not even the line";
    EXPECT_TRUE(offered.empty());
    model.reset();

    start();
    auto first = std::make_shared<std::optional<bool>>();
    MainTask<void>::startDetached(testing::answering(exporting->run(SettingsSources::exporting(*model), panel()), first));
    testing::turnUntil([&] { return exporting->isExporting.get(); });
    EXPECT_FALSE(value(exporting->run(SettingsSources::exporting(*model), panel()))) << "a second run meanwhile";
    testing::runUntil([&] { return first->has_value(); });
    EXPECT_EQ(*first, true);
    EXPECT_EQ(offered.size(), 1u);
}

TEST_F(ExportModelTest, PresentingAgainKeepsTheOpenSessionAndAnEarlyCallWaitsForTheWindow) {
    model = makeModel();
    model->presentExport();
    const std::shared_ptr<ExportModel> first = model->exportSheet();
    ASSERT_TRUE(first);
    EXPECT_TRUE(MainWindowOpener::pending) << "no window hook yet";
    first->format = DigestExporter::Format::json;
    first->from = april(2);
    first->message = "Exported 1 day record to x.md.";

    int opened = 0;
    MainWindowOpener::install([&opened] { ++opened; });
    EXPECT_EQ(opened, 1) << "the window opens once the hook exists";
    model->presentExport();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(model->exportSheet(), first);
    EXPECT_EQ(first->format.get(), DigestExporter::Format::json);
    EXPECT_EQ(first->from.get(), april(2));
    EXPECT_EQ(first->message.get(), "Exported 1 day record to x.md.");

    model->setExportSheet(nullptr);
    model->presentExport();
    ASSERT_TRUE(model->exportSheet());
    EXPECT_NE(model->exportSheet(), first) << "a new opening starts afresh";
    EXPECT_EQ(model->exportSheet()->format.get(), DigestExporter::Format::markdown);
}

}  // namespace
}  // namespace morrowlake
