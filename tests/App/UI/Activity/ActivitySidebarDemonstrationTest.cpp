// The sidebar beside the Activity page over a demonstration data folder, through the real
// models: "New tracker" opens the editor, a search and "Add all" take lanes, Save writes
// trackers.json, the sidebar lists the tracker and the page scrolls to its lane. The window is
// written as PNGs beside the test binaries for a person to look at.
#include "App/UI/Activity/ActivitySidebar.hpp"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

#include "App/Model/AppModel.hpp"
#include "App/UI/Activity/ActivityView.hpp"
#include "App/UI/Activity/TrackerEditor.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/SheetHost.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "App/UI/ViewParts.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/DemonstrationFolder.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class ActivitySidebarDemonstrationTest : private testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        testing::fillDemonstrationFolder(paths.container(), 3, folder / "home", clock);
    }
    void TearDown() override {
        window.reset();
        testing::processWidgetEvents();
        if (model) {
            model->activity.setOnScreen(false);
            model->activity.cancelEditing();
            testing::run(model->shutdown());
        }
    }
    void screenshot(QWidget& widget, const std::string& name) {
        const std::filesystem::path shots = testing::goldenFailureFolder().parent_path() / "Screenshots";
        std::filesystem::create_directories(shots);
        for (bool dark : {false, true}) {
            Appearance::set(dark ? Appearance::Choice::dark : Appearance::Choice::light);
            testing::processWidgetEvents();
            const std::string file = "ActivitySidebar-" + name + "-" + (dark ? "dark" : "light") + ".png";
            EXPECT_TRUE(testing::renderWidget(widget, 1).save(QString::fromStdString((shots / file).string()), "PNG"));
        }
        Appearance::set(Appearance::Choice::light);
        testing::processWidgetEvents();
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
    bool visible = true;
};

TEST_F(ActivitySidebarDemonstrationTest, ANewTrackerFromASearchIsSavedListedAndScrolledTo) {
    model = startedOverDemonstration();
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());

    window = std::make_unique<QWidget>();
    theme(window.get(), Theme::defaultTheme());
    hoverDetailsSurface(window.get(), 360);
    auto* layout = new QHBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* sidebar = new ActivitySidebar(model->activity, model->navigator, [this] { return visible; }, window.get());
    sidebar->setFixedWidth(260);
    auto* view = new ActivityView(activityViewParts(*model), model->activity, 174, 82, window.get());
    layout->addWidget(sidebar);
    layout->addWidget(view, 1);
    window->resize(1200, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ActivityModel& activity = model->activity;
    testing::runUntil([&] {
        testing::processWidgetEvents();
        return activity.presentation.get() && !activity.isLoading.get() && view->row("summary");
    });
    ASSERT_TRUE(activity.timeline.get());

    QTest::mouseClick(sidebar->newTracker(), Qt::LeftButton);
    ASSERT_TRUE(activity.isEditing);
    testing::processWidgetEvents();
    QDialog* sheet = SheetHost::of(window.get()).attachedSheet();
    ASSERT_TRUE(sheet);
    TrackerEditor* editor = sheet->findChild<TrackerEditor*>();
    ASSERT_TRUE(editor);
    testing::runUntil([&] {
        testing::processWidgetEvents();
        return !activity.discovery.isLoading() && !activity.discovery.isSearching();
    });
    ASSERT_FALSE(activity.discovery.matches().empty()) << "the whole history lists every lane";

    // The loop's tick loads the catalogue again only while the window is visible.
    visible = false;
    sidebar->visibilityChanged();
    EXPECT_FALSE(editor->catalogTimer()->isActive());
    editor->catalogTick();
    EXPECT_FALSE(activity.discovery.isLoading());
    visible = true;
    sidebar->visibilityChanged();
    EXPECT_TRUE(editor->catalogTimer()->isActive());
    EXPECT_EQ(editor->catalogTimer()->interval(), 30000);
    editor->catalogTick();
    EXPECT_TRUE(activity.discovery.isLoading());
    testing::runUntil([&] {
        testing::processWidgetEvents();
        return !activity.discovery.isLoading() && !activity.discovery.isSearching();
    });

    // A word of the first lane's label, typed into the search.
    const std::string label = activity.discovery.matches().front().label;
    const std::string word = label.substr(0, std::min<std::size_t>(label.size(), 4));
    QTest::keyClicks(editor->findChild<QLineEdit*>("tracker-search"), QString::fromStdString(word));
    testing::runUntil([&] {
        testing::processWidgetEvents();
        return !activity.discovery.isSearching() && activity.search() == word;
    });
    ASSERT_FALSE(activity.discovery.matches().empty());
    QTest::mouseClick(editor->findChild<QPushButton*>("tracker-add-all"), Qt::LeftButton);
    EXPECT_FALSE(activity.draftEntries.get().empty());
    EXPECT_EQ(activity.draftName.get(), word);
    screenshot(*sheet, "editor");

    QTest::mouseClick(editor->findChild<QPushButton*>("save-tracker"), Qt::LeftButton);
    testing::processWidgetEvents();
    EXPECT_FALSE(activity.isEditing);
    EXPECT_FALSE(SheetHost::of(window.get()).attachedSheet());
    EXPECT_TRUE(std::filesystem::exists(paths.trackersURL()));
    ASSERT_EQ(activity.trackers.get().size(), 1u);
    const std::string id = activity.trackers.get().front().id;
    ASSERT_EQ(sidebar->trackerRows().size(), 1u);
    EXPECT_TRUE(sidebar->trackerRows().front()->isFocused());

    // The page renders the tracker's lane, selects it and brings it to the top.
    testing::runUntil([&] {
        testing::processWidgetEvents();
        const QWidget* lane = view->row(id);
        return lane && view->page().selection->has_value() && view->scrollArea()->verticalScrollBar()->value() > 0;
    });
    const QWidget* lane = view->row(id);
    ASSERT_TRUE(lane);
    EXPECT_EQ(view->scrollArea()->verticalScrollBar()->value(),
              std::min(lane->y(), view->scrollArea()->verticalScrollBar()->maximum()));
    screenshot(*window, "saved");
}

}  // namespace
}  // namespace morrowlake
