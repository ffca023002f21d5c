#include "App/Features/Activity/ActivityModel.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/ServiceThreads.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Trackers/ActivityTrackerFile.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using Kind = TrackerEntry::Kind;

const TrackerEntry editor(Kind::app, "org.example.Editor", "Editor");
const TrackerEntry terminal(Kind::app, "org.example.Term", "Terminal");
const TrackerEntry github(Kind::website, "github.com", "github.com");

class ActivityModelTrackersTest : public ::testing::Test {
protected:
    ActivityModelTrackersTest() { testing::qtApplication(); }
    ~ActivityModelTrackersTest() override { testing::drainMainLoop(); }

    std::unique_ptr<ActivityModel> makeModel() {
        ActivityModel::Services services;
        services.clock = clock;
        // No load or search runs here; a stray one would find no pool thread blocked.
        services.loads = [this] { return threads.blocking(); };
        services.renders = [this] { return threads.executor(); };
        return std::make_unique<ActivityModel>(std::move(services));
    }
    // A new draft of the entries, named, saved; the saved tracker's id.
    std::string saveNew(const std::string& name, const std::vector<TrackerEntry>& entries) {
        model->begin();
        for (const TrackerEntry& entry : entries) model->toggle(entry);
        model->draftName = name;
        model->save();
        EXPECT_FALSE(model->isEditing) << name;
        return model->trackers.get().empty() ? "" : model->trackers.get().back().id;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const ActivityTracker& tracker : model->trackers.get()) found.push_back(tracker.name);
        return found;
    }
    // The reason the trackers file component gives for bytes that do not decode.
    static std::string decodeFailure(const std::string& bytes) {
        try {
            ActivityTracker::decode(bytes);
        } catch (const TrackerError& error) {
            return error.what();
        }
        return "";
    }
    fs::path file() const { return paths.trackersURL(); }

    testing::ScopedTimeZone zone{"Europe/Berlin"};
    testing::TemporaryDirectory folder;
    AppPaths paths{folder.path()};
    // 14:05:09 on 3 March 2026 in Berlin.
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(*Calendar::inTimeZone("Europe/Berlin").date(2026, 3, 3, 14, 5, 9));
    ServiceThreads threads{1, 1};
    std::unique_ptr<ActivityModel> model = makeModel();
};

TEST_F(ActivityModelTrackersTest, AMissingFileGivesNoTrackersNoMessageAndTheFirstSaveCreatesIt) {
    model->loadSaved(paths);
    EXPECT_TRUE(model->trackers.get().empty());
    EXPECT_FALSE(model->saveError.get());
    EXPECT_FALSE(fs::exists(file()));

    const std::string id = saveNew("Work", {editor});
    ASSERT_TRUE(fs::exists(file()));
    EXPECT_EQ(testing::fileMode(file()), 0600u);
    EXPECT_EQ(ActivityTracker::decode(testing::readFile(file())), model->trackers.get());
    EXPECT_EQ(testing::readFile(file()),
              R"([{"id":")" + id + R"(","name":"Work","entries":[{"kind":"app","value":"org.example.Editor","label":"Editor"}]}])");
    EXPECT_EQ(model->trackerRevision, 1);
    EXPECT_EQ(ActivityTracker::parseID(id), std::optional<std::string>(id)) << "upper-case UUID text";

    // Read once per process: a file changed on disk afterwards is not read again.
    testing::writeFile(file(), "[]");
    model->loadSaved(paths);
    EXPECT_EQ(names(), std::vector<std::string>{"Work"});
    EXPECT_EQ(model->trackerRevision, 1) << "loading never raises the revision";

    // A restart reads what was saved.
    auto restarted = makeModel();
    ActivityTrackerFile::save(model->trackers.get(), file());
    restarted->loadSaved(paths);
    EXPECT_EQ(restarted->trackers.get(), model->trackers.get());
    EXPECT_EQ(restarted->trackerRevision, 0);
}

TEST_F(ActivityModelTrackersTest, TheFilesStatesAtStartUpAndWhatSavingThenDoes) {
    constexpr const char* damaged = "{not json";
    struct Case {
        const char* name;
        const char* contents;  // none: no file
        bool readOnlyFolder;
        bool corruptAfterStartUp;
        // Expected:
        bool savesWork;
        std::string message;  // after start-up ("" none); "kept" stands for the set-aside wording
    };
    const std::string reason = decodeFailure(damaged);
    const std::vector<Case> cases{
        {"missing", nullptr, false, false, true, ""},
        {"damaged and moved aside", damaged, false, false, true, "kept"},
        {"damaged in a read-only folder", damaged, true, false, false,
         "Trackers could not be opened (" + reason + "). New trackers are not saved until trackers.json can be read."},
        {"corrupted after start-up", "[]", false, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryDirectory home;
        const AppPaths at(home.path());
        if (c.contents) testing::writeFile(at.trackersURL(), c.contents);
        model = makeModel();
        auto run = [&] {
            if (c.readOnlyFolder) {
                ASSERT_EQ(::chmod(home.path().c_str(), 0500), 0);
            }
            model->loadSaved(at);
            std::vector<std::string> others;
            for (const auto& entry : fs::directory_iterator(home.path()))
                if (entry.path().filename() != "trackers.json") others.push_back(entry.path().filename().string());
            if (c.message == "kept") {
                ASSERT_EQ(others.size(), 1u);
                EXPECT_EQ(others[0], "trackers.damaged-20260303-140509.json");
                EXPECT_EQ(model->saveError.get(), std::optional<std::string>("Trackers could not be opened (" + reason +
                                                                             "). The file was kept as " + others[0] + "."));
                EXPECT_FALSE(fs::exists(at.trackersURL()));
            } else {
                EXPECT_EQ(model->saveError.get().value_or(""), c.message);
                EXPECT_TRUE(others.empty());
            }
            const std::string before = c.contents ? "corrupted {" : "";
            if (c.corruptAfterStartUp) testing::writeFile(at.trackersURL(), before);
            const std::optional<std::string> shown = model->saveError.get();

            model->begin();
            model->toggle(editor);
            model->save();
            EXPECT_EQ(model->isEditing.get(), !c.savesWork) << "a failed save leaves the editor open";
            if (c.savesWork) {
                EXPECT_EQ(model->trackers.get().size(), 1u);
                EXPECT_FALSE(model->saveError.get()) << "a successful write clears any message";
                EXPECT_EQ(ActivityTracker::decode(testing::readFile(at.trackersURL())), model->trackers.get());
                return;
            }
            EXPECT_TRUE(model->trackers.get().empty());
            EXPECT_EQ(model->trackerRevision, 0);
            EXPECT_EQ(model->draftEntries.get(), std::vector<TrackerEntry>{editor}) << "the draft stays";
            if (c.corruptAfterStartUp) {
                EXPECT_EQ(model->saveError.get(),
                          std::optional<std::string>("Trackers could not be saved. The trackers file does not decode, so "
                                                     "it is kept and not replaced. " +
                                                     decodeFailure(before)));
                EXPECT_EQ(testing::readFile(at.trackersURL()), before) << "the edited file is intact";
                // The refusal stands.
                model->save();
                EXPECT_EQ(testing::readFile(at.trackersURL()), before);
            } else {
                EXPECT_EQ(model->saveError.get(), shown) << "the opening message is not replaced";
                model->deleteTracker(ActivityTracker::makeID());
                EXPECT_EQ(model->saveError.get(), shown);
                EXPECT_EQ(testing::readFile(at.trackersURL()), c.contents) << "the unreadable file stays as it was";
            }
        };
        // Root passes over file modes: drop that power for the read-only folder.
        if (c.readOnlyFolder) {
            testing::withoutFileCapabilities(run);
            ::chmod(home.path().c_str(), 0700);
        } else {
            run();
        }
    }
}

TEST_F(ActivityModelTrackersTest, SavingBeforeTheFileIsKnownIsRefusedUntilStartUpReadIt) {
    model->begin();
    model->toggle(editor);
    model->save();
    EXPECT_EQ(model->saveError.get(), std::optional<std::string>("Trackers cannot be saved yet. Try again in a moment."));
    EXPECT_TRUE(model->isEditing);
    EXPECT_FALSE(fs::exists(file()));

    model->loadSaved(paths);
    model->save();
    EXPECT_FALSE(model->isEditing);
    EXPECT_FALSE(model->saveError.get());
    EXPECT_EQ(names(), std::vector<std::string>{"Editor"});
}

TEST_F(ActivityModelTrackersTest, ToggleGoesByIdentityAndTheFirstEntryNamesTheDraft) {
    model->begin();
    struct Step {
        const char* what;
        std::function<void(ActivityModel&)> act;
        std::vector<TrackerEntry> entries;
        std::string name;
    };
    const std::vector<Step> steps{
        {"the first entry names the draft", [](ActivityModel& m) { m.toggle(editor); }, {editor}, "Editor"},
        {"later entries do not rename it", [](ActivityModel& m) { m.toggle(terminal); }, {editor, terminal}, "Editor"},
        {"another label of the same lane removes it",
         [](ActivityModel& m) { m.toggle(TrackerEntry(Kind::app, "org.example.Editor", "Editor 2")); }, {terminal}, "Editor"},
        {"toggled again it goes to the end", [](ActivityModel& m) { m.toggle(editor); }, {terminal, editor}, "Editor"},
        {"an emptied name is filled by the next added entry",
         [](ActivityModel& m) {
             m.draftName = "";
             m.toggle(github);
         },
         {terminal, editor, github}, "github.com"},
        {"removing names nothing",
         [](ActivityModel& m) {
             m.draftName = "";
             m.toggle(github);
         },
         {terminal, editor}, ""},
        {"a name of spaces is the user's",
         [](ActivityModel& m) {
             m.draftName = "  ";
             m.toggle(github);
         },
         {terminal, editor, github}, "  "},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*model);
        EXPECT_EQ(model->draftEntries.get(), step.entries);
        EXPECT_EQ(model->draftName.get(), step.name);
    }
}

TEST_F(ActivityModelTrackersTest, ABlankNameOrNoEntriesCannotSave) {
    model->loadSaved(paths);
    struct Case {
        const char* name;
        std::vector<TrackerEntry> entries;
        bool canSave;
    };
    const std::vector<Case> cases{
        {"Work", {editor}, true},          {" \n\t\u00a0", {editor}, false}, {"", {editor}, false},
        {"Work", {}, false},               {"  Work \n", {editor}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->begin();
        model->draftEntries = c.entries;
        model->draftName = c.name;
        EXPECT_EQ(model->canSave(), c.canSave);
        if (!c.canSave) {
            model->save();
            EXPECT_TRUE(model->isEditing) << "nothing happens";
            EXPECT_FALSE(fs::exists(file()));
        }
    }
    model->save();
    EXPECT_EQ(names(), std::vector<std::string>{"Work"}) << "trimmed";
}

TEST_F(ActivityModelTrackersTest, AnEditKeepsItsPlaceAndIdAndASaveClosesTheEditorOnTheSavedTracker) {
    model->loadSaved(paths);
    const std::string a = saveNew("A", {editor});
    const std::string b = saveNew("B", {terminal});
    const std::string c = saveNew("C", {github});
    EXPECT_NE(a, b);
    EXPECT_EQ(model->focusedTracker.get(), std::optional<std::string>(c));
    EXPECT_EQ(model->focusRevision, 3);

    model->begin(model->trackers.get()[1]);
    EXPECT_EQ(model->editingTracker.get(), std::optional<std::string>(b));
    EXPECT_EQ(model->draftName.get(), "B");
    model->setSearch("term");
    model->toggle(editor);
    model->draftName = "B edited";
    model->save();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B edited", "C"}));
    EXPECT_EQ(model->trackers.get()[1].id, b);
    EXPECT_EQ(model->trackers.get()[1].entries, (std::vector<TrackerEntry>{terminal, editor}));
    EXPECT_FALSE(model->isEditing);
    EXPECT_FALSE(model->editingTracker.get());
    EXPECT_TRUE(model->draftName.get().empty() && model->draftEntries.get().empty());
    EXPECT_EQ(model->search(), "") << "closing empties the lane search";
    EXPECT_EQ(model->focusedTracker.get(), std::optional<std::string>(b));
    EXPECT_EQ(model->focusRevision, 4);
    EXPECT_EQ(model->trackerRevision, 4);
    EXPECT_EQ(ActivityTracker::decode(testing::readFile(file())), model->trackers.get());
}

TEST_F(ActivityModelTrackersTest, DeletingMovesTheFocusOnlyForTheFocusedTrackerAndClosesItsEditor) {
    model->loadSaved(paths);
    const std::string a = saveNew("A", {editor});
    const std::string b = saveNew("B", {terminal});
    ASSERT_EQ(model->focusedTracker.get(), std::optional<std::string>(b));
    int revision = model->focusRevision;

    model->deleteTracker(a);
    EXPECT_EQ(names(), std::vector<std::string>{"B"});
    EXPECT_EQ(model->focusedTracker.get(), std::optional<std::string>(b)) << "another tracker's delete leaves the focus";
    EXPECT_EQ(model->focusRevision, revision);

    model->begin(model->trackers.get()[0]);
    model->deleteTracker(b);
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(model->isEditing) << "the edited tracker went";
    EXPECT_FALSE(model->focusedTracker.get());
    EXPECT_EQ(model->focusRevision, revision + 1);
    EXPECT_EQ(testing::readFile(file()), "[]");

    // Nothing to remove still writes the list.
    const int written = model->trackerRevision;
    model->deleteTracker(a);
    EXPECT_EQ(model->trackerRevision, written + 1);
}

TEST_F(ActivityModelTrackersTest, TheDraftAndTrackersSurviveLoadingStateChanges) {
    model->loadSaved(paths);
    saveNew("Work", {editor});
    model->begin(model->trackers.get()[0]);
    model->invalidate();
    model->cancelLoading();
    EXPECT_TRUE(model->isEditing);
    EXPECT_EQ(model->draftName.get(), "Work");
    EXPECT_EQ(names(), std::vector<std::string>{"Work"});
}

}  // namespace
}  // namespace morrowlake
