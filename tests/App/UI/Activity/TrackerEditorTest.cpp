#include "App/UI/Activity/TrackerEditor.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/Activity/TrackerEditorRules.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/UI/Kit/Confirmation.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using EntryKind = TrackerEntry::Kind;

const TrackerEntry editor(EntryKind::app, "org.example.Editor", "Editor");
const TrackerEntry notes(EntryKind::app, "org.example.Notes", "Notes");
const TrackerEntry folder(EntryKind::folder, "/home/ada/clients/acme", "acme");
const TrackerEntry site(EntryKind::website, "acme.example", "acme.example");

class TrackerEditorTest : public ::testing::Test {
protected:
    TrackerEditorTest() {
        testing::widgetApplication();
        pane->loadSaved(paths);
    }
    ~TrackerEditorTest() override {
        view.reset();
        testing::drainMainLoop();
    }
    std::unique_ptr<ActivityModel> makeModel() {
        ActivityModel::Services services;
        services.loads = [this] { return threads.blocking(); };
        services.renders = [this] { return threads.executor(); };
        return std::make_unique<ActivityModel>(std::move(services));
    }
    TrackerEditor& open(const std::optional<ActivityTracker>& tracker = std::nullopt) {
        pane->begin(tracker);
        view = std::make_unique<TrackerEditor>(*pane, [this] { return visible; });
        view->show();
        testing::processWidgetEvents();
        return *view;
    }
    void search(const std::string& text) {
        pane->setSearch(text);
        testing::turnUntil([&] { return !pane->discovery.isSearching(); });
        testing::processWidgetEvents();
    }
    template <typename T>
    T* part(const char* name) const {
        T* found = view->findChild<T*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    std::vector<std::string> draftLabels() const {
        std::vector<std::string> labels;
        for (const TrackerEntry& entry : pane->draftEntries.get()) labels.push_back(entry.label);
        return labels;
    }

    testing::TemporaryDirectory folderPath;
    AppPaths paths{folderPath.path()};
    ServiceThreads threads{1, 1};
    std::unique_ptr<ActivityModel> pane = makeModel();
    bool visible = true;
    std::unique_ptr<TrackerEditor> view;
};

TEST_F(TrackerEditorTest, TitlesAndTheDeleteButtonFollowWhetherTheTrackerExists) {
    open();
    EXPECT_TRUE(view->findChild<QLabel*>() != nullptr);
    EXPECT_FALSE(part<QPushButton>("delete-tracker")->isVisibleTo(view.get()));
    bool sawNew = false;
    for (QLabel* label : view->findChildren<QLabel*>()) sawNew |= label->text() == "New tracker";
    EXPECT_TRUE(sawNew);
    view.reset();
    open(ActivityTracker(ActivityTracker::makeID(), "Client A", {editor}));
    bool sawEdit = false;
    for (QLabel* label : view->findChildren<QLabel*>()) sawEdit |= label->text() == "Edit tracker";
    EXPECT_TRUE(sawEdit);
    EXPECT_TRUE(part<QPushButton>("delete-tracker")->isVisibleTo(view.get()));
    EXPECT_TRUE(view->searchFocused() || !view->isActiveWindow());
}

TEST_F(TrackerEditorTest, SaveStaysDisabledForABlankNameOrNoLaneAndReturnDoesNothing) {
    open();
    auto* save = part<QPushButton>("save-tracker");
    struct Case {
        std::string name;
        std::vector<TrackerEntry> entries;
        bool enabled;
    };
    for (const Case& each : std::vector<Case>{{"   \n", {editor}, false}, {"Client A", {}, false}, {"Client A", {editor}, true}}) {
        pane->draftEntries = each.entries;
        pane->draftName = each.name;
        EXPECT_EQ(save->isEnabled(), each.enabled) << each.name;
        if (!each.enabled) {
            QTest::keyClick(part<QLineEdit>("tracker-name"), Qt::Key_Return);
            EXPECT_TRUE(pane->isEditing) << each.name;
            EXPECT_TRUE(pane->trackers.get().empty()) << each.name;
        }
    }
    QTest::keyClick(part<QLineEdit>("tracker-name"), Qt::Key_Return);
    EXPECT_FALSE(pane->isEditing);
    ASSERT_EQ(pane->trackers.get().size(), 1u);
    EXPECT_EQ(pane->trackers.get()[0].name, "Client A");
}

TEST_F(TrackerEditorTest, TheFirstLaneNamesTheDraftAndAddAllTakesTheUnselectedMatchesInOrder) {
    pane->discovery.includeVisible({editor, notes, folder, site});
    open();
    search("");
    auto* addAll = part<QPushButton>("tracker-add-all");
    auto* matches = part<QListView>("tracker-matches");
    EXPECT_FALSE(addAll->isEnabled()) << "an empty search lists everything but adds nothing";
    ASSERT_GT(matches->model()->rowCount(), 0);

    search("  acme ");
    ASSERT_EQ(pane->discovery.matches().size(), 2u);
    EXPECT_TRUE(addAll->isEnabled());
    // A click on the second match selects it and names the draft after it.
    const QModelIndex second = matches->model()->index(1, 0);
    const std::string secondLabel = pane->discovery.matches()[1].label;
    QTest::mouseClick(matches->viewport(), Qt::LeftButton, {}, matches->visualRect(second).center());
    EXPECT_EQ(pane->draftName.get(), secondLabel);
    EXPECT_EQ(draftLabels(), std::vector<std::string>{secondLabel});

    pane->draftName = "";
    QTest::mouseClick(addAll, Qt::LeftButton);
    EXPECT_EQ(pane->draftName.get(), "acme");
    ASSERT_EQ(pane->draftEntries.get().size(), 2u);
    EXPECT_EQ(pane->draftEntries.get()[1].id(), pane->discovery.matches()[0].id());
    EXPECT_FALSE(addAll->isEnabled()) << "every match is selected";
    // A second "Add all" from a stale click adds nothing twice.
    view->addAll();
    EXPECT_EQ(pane->draftEntries.get().size(), 2u);

    // A name already typed stays.
    pane->draftEntries = {};
    pane->draftName = "Client A";
    view->addAll();
    EXPECT_EQ(pane->draftName.get(), "Client A");
}

TEST_F(TrackerEditorTest, StatusAndEmptyListTexts) {
    struct Status {
        bool loading, searching;
        std::size_t count;
        const char* text;
    };
    for (const Status& each : std::vector<Status>{{false, false, 0, "0 matches"},
                                                  {false, false, 1, "1 match"},
                                                  {false, false, 2, "2 matches"},
                                                  {true, true, 2, "Refreshing recorded lanes\u2026"},
                                                  {false, true, 2, "Finding matching lanes\u2026"}}) {
        EXPECT_EQ(TrackerEditorRules::statusText(each.loading, each.searching, each.count), each.text);
    }
    EXPECT_EQ(TrackerEditorRules::emptyMatchesText(true, false, true), "Finding lanes\u2026");
    EXPECT_EQ(TrackerEditorRules::emptyMatchesText(false, true, false), "Finding lanes\u2026");
    EXPECT_EQ(TrackerEditorRules::emptyMatchesText(false, false, true), "Search is unavailable. Use Try again to reload.");
    EXPECT_EQ(TrackerEditorRules::emptyMatchesText(false, false, false), "No matching lanes. Try another search.");

    pane->discovery.includeVisible({editor, notes});
    open();
    search("zzz");
    EXPECT_EQ(part<QLabel>("tracker-search-status")->text(), "0 matches");
    EXPECT_TRUE(part<QLabel>("tracker-matches-empty")->isVisibleTo(view.get()));
    EXPECT_EQ(part<QLabel>("tracker-matches-empty")->text(), "No matching lanes. Try another search.");
    search("Editor");
    EXPECT_EQ(part<QLabel>("tracker-search-status")->text(), "1 match");
    EXPECT_FALSE(part<QLabel>("tracker-matches-empty")->isVisibleTo(view.get()));
}

TEST_F(TrackerEditorTest, FolderAndProjectRowsShowAPathLine) {
    const TrackerEntry project(EntryKind::project, "/home/ada/src/app", "app");
    for (const auto& [entry, path] : std::vector<std::pair<TrackerEntry, bool>>{
             {editor, false}, {site, false}, {folder, true}, {project, true}}) {
        EXPECT_EQ(TrackerEditorRules::showsPath(entry.kind), path) << entry.label;
        EXPECT_EQ(TrackerEditor::entryLabel(entry, "plus.circle").contains(QString::fromStdString(entry.value)),
                  path || entry.value == entry.label)
            << entry.label;
    }
    EXPECT_EQ(TrackerEditorRules::searchRowLabel(folder, false), "Add acme, " + std::string(TrackerEntry::title(EntryKind::folder)));
    EXPECT_EQ(TrackerEditorRules::selectedRowLabel(editor), "Remove selected Editor, " + std::string(TrackerEntry::title(EntryKind::app)));
}

TEST_F(TrackerEditorTest, AHoveredSearchRowIsDrawnAsAtRest) {
    pane->discovery.includeVisible({editor, notes});
    open();
    search("");
    auto* list = part<QListView>("tracker-matches");
    ASSERT_TRUE(list && list->model()->rowCount() > 0);
    const QModelIndex first = list->model()->index(0, 0);
    auto draw = [&](bool hovered) {
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = QRect(QPoint(0, 0), list->itemDelegate()->sizeHint(option, first));
        option.rect.setWidth(300);
        option.widget = list;
        if (hovered) option.state |= QStyle::State_MouseOver;
        QImage image(option.rect.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        QPainter painter(&image);
        list->itemDelegate()->paint(&painter, option, first);
        return image;
    };
    EXPECT_TRUE(testing::compareImages(draw(true), draw(false), 0).matches()) << "no row highlight under the pointer";
}

TEST_F(TrackerEditorTest, EscapeDiscardsAndTheNextOpeningShowsTheStoredTracker) {
    pane->begin();
    pane->toggle(editor);
    pane->draftName = "Client A";
    pane->save();
    const ActivityTracker stored = pane->trackers.get().at(0);
    open(stored);
    pane->draftName = "Changed";
    pane->toggle(notes);
    QTest::keyClick(part<QLineEdit>("tracker-name"), Qt::Key_Escape);
    EXPECT_FALSE(pane->isEditing);
    EXPECT_EQ(pane->trackers.get().at(0), stored);
    view.reset();
    open(pane->trackers.get().at(0));
    EXPECT_EQ(part<QLineEdit>("tracker-name")->text(), "Client A");
    EXPECT_EQ(draftLabels(), std::vector<std::string>{"Editor"});
}

TEST_F(TrackerEditorTest, CancelInTheDeleteConfirmationKeepsTheSheetAndTheDraft) {
    pane->begin();
    pane->toggle(editor);
    pane->save();
    open(pane->trackers.get().at(0));
    QTest::mouseClick(part<QPushButton>("delete-tracker"), Qt::LeftButton);
    ASSERT_TRUE(view->confirmsDelete());
    QMessageBox* box = view->confirmation();
    // The title is shown in the dialog itself, above the message; a window title alone is not.
    EXPECT_EQ(box->text(), "Delete this tracker?");
    EXPECT_EQ(box->informativeText(), "The tracker is removed. Recorded activity is not affected.");
    QTest::keyClick(box, Qt::Key_Escape);
    testing::processWidgetEvents();
    EXPECT_FALSE(view->confirmsDelete());
    EXPECT_TRUE(pane->isEditing);
    EXPECT_EQ(pane->trackers.get().size(), 1u);

    Confirmation::setNextAnswer(Confirmation::Answer::confirm);
    view->askDelete();
    testing::processWidgetEvents();
    EXPECT_FALSE(view->confirmsDelete());
    EXPECT_TRUE(pane->trackers.get().empty());
    EXPECT_FALSE(pane->isEditing);
}

TEST_F(TrackerEditorTest, TheCatalogueLoopRunsEveryThirtySecondsOnlyWhileVisible) {
    open();
    QTimer* timer = view->catalogTimer();
    EXPECT_EQ(timer->interval(), 30000);
    EXPECT_TRUE(timer->isActive());
    int requests = 0;
    QObject::connect(&pane->discovery, &TrackerDiscoveryModel::changed, [&](TrackerDiscoveryModel::Field field) {
        if (field == TrackerDiscoveryModel::Field::isLoading && pane->discovery.isLoading()) ++requests;
    });
    // Without stores a request loads nothing; the tick still reaches the model while visible.
    visible = false;
    view->catalogTick();
    EXPECT_FALSE(timer->isActive());
    visible = true;
    view->visibilityChanged();
    EXPECT_TRUE(timer->isActive());
    visible = false;
    view->visibilityChanged();
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(requests, 0);
}

}  // namespace
}  // namespace morrowlake
