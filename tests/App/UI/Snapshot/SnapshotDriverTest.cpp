#include "App/UI/Snapshot/SnapshotDriver.hpp"
#include "App/UI/Snapshot/SnapshotStages.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Shell/AppTermination.hpp"
#include "App/Shell/ApplicationInstance.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/Shell/WindowPresentation.hpp"
#include "App/UI/MorrowlakeApp.hpp"
#include "Core/Trackers/ActivityTracker.hpp"
#include "Support/CLIProcess.hpp"
#include "App/Startup/VisibleRefresh.hpp"
#include "App/UI/Kit/AnchoredPopover.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SheetHost.hpp"
#include "App/UI/MenuBar/MenuBarPopover.hpp"
#include "Support/MacWords.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"
// After the widget application: the model fixture then reuses it.
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

MainTask<void> noWait(std::chrono::milliseconds) { co_return; }

struct FixedScheme final : SystemColorScheme {
    std::optional<ColorScheme> preferred() override { return ColorScheme::light; }
};

// The PNG as a reader sees it, with its recorded resolution.
struct WrittenImage {
    QImage image;
    int dotsPerInch = 0;
};

WrittenImage readPNG(const std::filesystem::path& file) {
    QImageReader reader(QString::fromStdString(file.string()), "png");
    WrittenImage written{reader.read(), 0};
    written.dotsPerInch = qRound(written.image.dotsPerMeterX() * 0.0254);
    return written;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The images of a full run with these switches, sorted: every stem in both appearances.
std::vector<std::string> runNames(const SnapshotSwitches& switches, bool hasTracker) {
    std::vector<std::string> names{"menubar-dark.png", "menubar-light.png"};
    for (SnapshotStage stage : SnapshotRun::stages(switches))
        for (const std::string& stem : SnapshotStages::stems(stage, hasTracker))
            for (const char* suffix : {"light", "dark"}) names.push_back(stem + suffix + ".png");
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<QWidget> shownWindow(QSize size, const QString& title = "Window") {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    window->resize(size);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

// The run's waits of a second or more at a twentieth in real loop time; shorter ones, the
// report's poll among them, as they are.
MainTask<void> scaledSleep(std::chrono::milliseconds delay) {
    if (delay >= std::chrono::seconds(1)) delay /= 20;
    auto elapsed = std::make_shared<MainEvent>();
    MainThread::after(delay, [elapsed] { elapsed->set(); });
    co_await elapsed->wait();
}

// Every text a person or an assistive technology can read in the shown windows, with where it
// was first met: titles, labels, buttons, tool tips, accessible names and descriptions,
// placeholders, list and menu items (hidden menus too, the tray's among them) and the
// accessible children of drawn views.
struct ReadableTexts {
    std::map<std::string, std::string> firstSeen;  // text → "stage: widget"
    std::string stage = "start";

    void add(const QString& text, const QString& where) {
        if (text.trimmed().isEmpty()) return;
        firstSeen.try_emplace(text.toStdString(), stage + ": " + where.toStdString());
    }
    void addActions(const QList<QAction*>& actions, const QString& where, int depth = 0) {
        for (QAction* action : actions) {
            add(action->text(), where + " action");
            add(action->toolTip(), where + " action tip");
            if (action->menu() && depth < 4) addActions(action->menu()->actions(), where + " menu", depth + 1);
        }
    }
    void addAccessible(QAccessibleInterface* item, const QString& where, int depth) {
        if (!item || !item->isValid() || depth > 6) return;
        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
            add(item->text(kind), where + " (accessible)");
        for (int index = 0; index < item->childCount(); ++index) {
            QAccessibleInterface* child = item->child(index);
            // Child widgets are read on their own.
            if (child && !qobject_cast<QWidget*>(child->object())) addAccessible(child, where, depth + 1);
        }
    }
    void read(QWidget* widget) {
        const QString where = QString::fromUtf8(widget->metaObject()->className()) + " " + widget->objectName();
        add(widget->windowTitle(), where + " title");
        add(widget->toolTip(), where + " tip");
        add(widget->accessibleName(), where + " name");
        add(widget->accessibleDescription(), where + " description");
        if (auto* label = qobject_cast<QLabel*>(widget)) add(label->text(), where);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button->text(), where);
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            add(line->text(), where);
            add(line->placeholderText(), where + " placeholder");
        }
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) add(edit->toPlainText(), where);
        if (auto* edit = qobject_cast<QTextEdit*>(widget)) add(edit->toPlainText(), where);
        if (auto* box = qobject_cast<QGroupBox*>(widget)) add(box->title(), where);
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int index = 0; index < combo->count(); ++index) add(combo->itemText(index), where + " item");
        if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int index = 0; index < tabs->count(); ++index) add(tabs->tabText(index), where + " tab");
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
            const QAbstractItemModel* items = view->model();
            for (int row = 0; row < std::min(items->rowCount(), 200); ++row)
                for (int column = 0; column < items->columnCount(); ++column)
                    for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)})
                        add(items->data(items->index(row, column), role).toString(), where + " item");
        }
        addActions(widget->actions(), where);
        addAccessible(QAccessible::queryAccessibleInterface(widget), where, 0);
    }
    void readShownWindows() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            read(top);
            for (QWidget* widget : top->findChildren<QWidget*>()) read(widget);
        }
    }
};

ReadableTexts* readingDuringRun = nullptr;

// The run's wait, then whatever its windows show after a stage's settling (the tray panel's
// among them, which is written without the front writer); not after every poll.
MainTask<void> sleepThenRead(std::chrono::milliseconds delay) {
    co_await scaledSleep(delay);
    if (readingDuringRun && delay >= std::chrono::seconds(1)) readingDuringRun->readShownWindows();
}

// Whether every pixel of a coarse grid has the first one's colour.
bool isSingleColour(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first) return false;
    return true;
}

class SnapshotDriverTest : public testing::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        driver.resetForTesting();
    }
    void TearDown() override {
        driver.resetForTesting();
        WidgetTest::TearDown();
    }

    SnapshotDriver& driver = SnapshotDriver::shared();
    testing::TemporaryDirectory folder;
    testing::ScopedLogRecording log;
};

TEST_F(SnapshotDriverTest, PixelsAreTwiceTheWholePointsAndTheFrameReadsAsARect) {
    EXPECT_EQ(SnapshotDriver::pixelSize(QSizeF(360.5, 100.75)), QSize(720, 200));
    EXPECT_EQ(SnapshotDriver::pixelSize(QSizeF(1200, 760)), QSize(2400, 1520));
    EXPECT_EQ(SnapshotDriver::pixelSize(QSizeF(0.5, 3)), QSize(0, 6));
    EXPECT_EQ(SnapshotDriver::frameText(QRectF(0, 0, 1200, 760)), "{{0, 0}, {1200, 760}}");
    EXPECT_EQ(SnapshotDriver::frameText(QRectF(10.5, -20, 360.25, 100)), "{{10.5, -20}, {360.25, 100}}");
}

TEST_F(SnapshotDriverTest, AWindowIsWrittenAtTwicePointsOverItsWindowColourInEachAppearance) {
    auto window = shownWindow(QSize(360, 100), "Probe");
    for (Appearance::Choice choice : {Appearance::Choice::light, Appearance::Choice::dark}) {
        Appearance::set(choice);
        testing::processWidgetEvents();
        const ColorScheme scheme = choice == Appearance::Choice::dark ? ColorScheme::dark : ColorScheme::light;
        SCOPED_TRACE(int(scheme));
        driver.write("probe", folder.path(), window.get());
        const WrittenImage written = readPNG(folder / "probe.png");
        ASSERT_FALSE(written.image.isNull());
        EXPECT_EQ(written.image.size(), QSize(720, 200));
        EXPECT_EQ(written.dotsPerInch, 144);
        EXPECT_EQ(written.image.pixelColor(0, 0), Appearance::windowBackground(scheme));
        EXPECT_EQ(written.image.pixelColor(719, 199), Appearance::windowBackground(scheme));
        EXPECT_EQ(testing::fileMode(folder / "probe.png"), 0600u);
    }
    EXPECT_EQ(driver.failedImages(), 0);
    const std::vector<std::string> lines = log.sink->messages(LogLevel::notice);
    ASSERT_EQ(lines.size(), 2u);
    const std::string frame = SnapshotDriver::frameText(window->frameGeometry());
    EXPECT_EQ(lines[0], "snapshot probe: window Probe " + frame + " appearance light layer yes sublayers 0 subviews 0");
    EXPECT_EQ(lines[1], "snapshot probe: window Probe " + frame + " appearance dark layer yes sublayers 0 subviews 0");
}

TEST_F(SnapshotDriverTest, ChildrenAreCountedAndDrawnOverTheWindowColour) {
    auto window = shownWindow(QSize(200, 100));
    auto* layout = new QVBoxLayout(window.get());
    auto* block = new QWidget(window.get());
    block->setAutoFillBackground(true);
    QPalette palette = block->palette();
    palette.setColor(QPalette::Window, Qt::red);
    block->setPalette(palette);
    layout->addWidget(block);
    new QLabel("inner", block);
    testing::processWidgetEvents();
    driver.write("children", folder.path(), window.get());
    const QImage image = readPNG(folder / "children.png").image;
    EXPECT_EQ(image.pixelColor(200, 100), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 0), Appearance::windowBackground(ColorScheme::light));
    const std::vector<std::string> lines = log.sink->messages(LogLevel::notice);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sublayers 2 subviews 1"), std::string::npos) << lines[0];
}

TEST_F(SnapshotDriverTest, WithoutAWindowTheFirstWideOneIsWrittenOrItsSheet) {
    auto narrow = shownWindow(QSize(600, 300));
    auto main = shownWindow(QSize(700, 400));
    auto later = shownWindow(QSize(900, 500));
    driver.write("plain", folder.path());
    EXPECT_EQ(readPNG(folder / "plain.png").image.size(), QSize(1400, 800));

    SheetHost::of(main.get()).setSheet("owner", SheetHost::Sheet{"sheet", [] {
        auto* content = new QWidget;
        content->setFixedSize(400, 300);
        return content;
    }, [] {}});
    testing::processWidgetEvents();
    QDialog* sheet = SheetHost::of(main.get()).attachedSheet();
    ASSERT_NE(sheet, nullptr);
    driver.write("sheet", folder.path());
    EXPECT_EQ(readPNG(folder / "sheet.png").image.size(), SnapshotDriver::pixelSize(sheet->size()));
    EXPECT_NE(sheet->size(), main->size());

    // A named window is written as it is, sheet or not.
    driver.write("named", folder.path(), main.get());
    EXPECT_EQ(readPNG(folder / "named.png").image.size(), QSize(1400, 800));

    // A minimised window is not visible.
    SheetHost::of(main.get()).setSheet("owner", std::nullopt);
    main->showMinimized();
    testing::processWidgetEvents();
    driver.write("minimised", folder.path());
    EXPECT_EQ(readPNG(folder / "minimised.png").image.size(), QSize(1800, 1000));
    EXPECT_EQ(driver.failedImages(), 0);
}

TEST_F(SnapshotDriverTest, OnlyNarrowWindowsLogTheNameAndWriteNothing) {
    auto narrow = shownWindow(QSize(600, 300));
    auto hidden = std::make_unique<QWidget>();
    hidden->resize(1200, 700);
    driver.write("day-light", folder.path());
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{});
    EXPECT_EQ(log.sink->messages(LogLevel::error), std::vector<std::string>{"No window to snapshot for day-light"});
    EXPECT_EQ(driver.failedImages(), 1);
}

TEST_F(SnapshotDriverTest, OpenPopoversAreDrawnWhereTheyStand) {
    auto window = shownWindow(QSize(700, 400));
    window->move(0, 0);
    auto* content = new QWidget;
    content->setFixedSize(120, 80);
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Qt::blue);
    content->setPalette(palette);
    auto* popover = new AnchoredPopover(window.get(), content);
    popover->showAgainst(QRect(window->mapToGlobal(QPoint(300, 100)), QSize(40, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    testing::processWidgetEvents();
    ASSERT_EQ(AnchoredPopover::visiblePopups(window.get()).size(), 1u);

    driver.write("popover", folder.path(), window.get());
    const QImage image = readPNG(folder / "popover.png").image;
    const QRect panel = popover->panelRect().translated(popover->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()));
    const QPoint centre = panel.center() * 2;
    EXPECT_EQ(image.pixelColor(centre), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(10, 10), Appearance::windowBackground(ColorScheme::light));
}

TEST_F(SnapshotDriverTest, TheSameNameIsReplacedAndALinkThereIsReplacedNotFollowed) {
    auto window = shownWindow(QSize(360, 100));
    driver.write("again", folder.path(), window.get());
    window->resize(200, 50);
    testing::processWidgetEvents();
    driver.write("again", folder.path(), window.get());
    EXPECT_EQ(readPNG(folder / "again.png").image.size(), QSize(400, 100));

    const std::filesystem::path target = folder / "elsewhere.txt";
    testing::writeFile(target, "keep me");
    std::filesystem::create_symlink(target, folder / "linked.png");
    driver.write("linked", folder.path(), window.get());
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "linked.png"));
    EXPECT_EQ(readPNG(folder / "linked.png").image.size(), QSize(400, 100));
    EXPECT_EQ(testing::readFile(target), "keep me");
    // No temporary file is left beside them.
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"again.png", "elsewhere.txt", "linked.png"}));
    EXPECT_EQ(driver.failedImages(), 0);
}

TEST_F(SnapshotDriverTest, AFolderThatCannotTakeTheFileLogsAndTheNextWriteGoesOn) {
    auto window = shownWindow(QSize(360, 100));
    testing::writeFile(folder / "a-file", "");
    struct Case {
        const char* name;
        std::filesystem::path folder;
        const char* reason;
    };
    std::vector<Case> cases{{"missing", folder / "missing", "No such file or directory"},
                            {"not-a-folder", folder / "a-file", "Not a directory"}};
    // Only a process without the owner's override is refused by a folder's mode.
    const std::filesystem::path readOnly = folder / "read-only";
    if (::geteuid() != 0) {
        std::filesystem::create_directory(readOnly);
        std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        cases.push_back({"read-only", readOnly, "Permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver.write(c.name, c.folder, window.get());
        EXPECT_EQ(log.sink->messages(LogLevel::error).back(),
                  std::string("Could not write snapshot ") + c.name + ": " + c.reason);
    }
    EXPECT_EQ(driver.failedImages(), int(cases.size()));
    driver.write("after", folder.path(), window.get());
    EXPECT_TRUE(std::filesystem::exists(folder / "after.png"));
    if (std::filesystem::exists(readOnly)) std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

TEST_F(SnapshotDriverTest, AWindowOfOnePointOrLessIsNotWritten) {
    auto window = shownWindow(QSize(1, 50));
    window->resize(1, 50);
    testing::processWidgetEvents();
    ASSERT_LE(window->width(), 1);
    driver.write("tiny", folder.path(), window.get());
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{});
    EXPECT_EQ(log.sink->messages(LogLevel::error),
              std::vector<std::string>{"Could not write snapshot tiny: the window is 1 pt or less in width or height"});
    EXPECT_EQ(driver.failedImages(), 1);
}

TEST_F(SnapshotDriverTest, ObservedFieldsNotifyOnlyOnARealChange) {
    std::vector<SnapshotDriver::Field> changes;
    QObject listening;
    QObject::connect(&driver, &SnapshotDriver::changed, &listening, [&changes](SnapshotDriver::Field field) { changes.push_back(field); });
    driver.forcedRange = HistoryRange(HistoryRangePreset::last7Days);
    driver.forcedRange = HistoryRange(HistoryRangePreset::last7Days);
    driver.showsRangeCalendar = true;
    driver.showsRangeCalendar = true;
    driver.activityAnchor = std::string("timeline");
    driver.forcedDayKey = std::string("2024-04-29");
    driver.expandsClusters = true;
    driver.forcesDaySelection = true;
    driver.forcedDayKey = std::nullopt;
    using Field = SnapshotDriver::Field;
    EXPECT_EQ(changes, (std::vector<Field>{Field::forcedRange, Field::showsRangeCalendar, Field::activityAnchor,
                                           Field::forcedDayKey, Field::expandsClusters, Field::forcesDaySelection,
                                           Field::forcedDayKey}));
}

// The menu-bar stage and the whole run over a started application model.
class SnapshotDriverRunTest : public testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        Appearance::setSystemColorScheme(std::make_shared<FixedScheme>());
        AppTermination::resetForTesting();
        AppTermination::exitApplication = [this] { ++exits; };
        driver.resetForTesting();
        driver.sleep = noWait;
        model = makeModel();
        testing::run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        // The periodic refresh of a visible window starts untracked tasks that would outlive the model.
        ASSERT_TRUE(model->visibleRefresh());
        model->visibleRefresh()->enabled = false;
        driver.model = model.get();
    }
    void TearDown() override {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        driver.resetForTesting();
        window.reset();
        for (QWidget* top : QApplication::topLevelWidgets()) top->close();
        testing::processWidgetEvents();
        testing::drainMainLoop();
        model.reset();
        testing::processWidgetEvents();
        AppTermination::resetForTesting();
        Appearance::setSystemColorScheme(nullptr);
        Appearance::set(Appearance::Choice::light);
    }
    void arguments(std::vector<std::string> given) {
        given.insert(given.begin(), "morrowlake");
        driver.arguments = [given] { return given; };
    }
    static int panelsShown() {
        int shown = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == SnapshotDriver::menuBarPanelName && top->isVisible()) ++shown;
        return shown;
    }

    SnapshotDriver& driver = SnapshotDriver::shared();
    testing::ScopedLogRecording log;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
    int exits = 0;
};

TEST_F(SnapshotDriverRunTest, TheMenuBarStageWritesThePopoverInEachAppearanceAndClosesItsPanel) {
    const std::filesystem::path out = folder / "out";
    std::filesystem::create_directories(out);
    for (const char* suffix : {"light", "dark", "Dark"}) {
        SCOPED_TRACE(suffix);
        ASSERT_TRUE(testing::runToEnd(driver.captureMenuBar(suffix, out)));
        const WrittenImage written = readPNG(out / (std::string("menubar-") + suffix + ".png"));
        ASSERT_FALSE(written.image.isNull());
        EXPECT_EQ(written.image.width(), 720);
        EXPECT_GT(written.image.height(), 400);
        const ColorScheme scheme = std::string(suffix) == "dark" ? ColorScheme::dark : ColorScheme::light;
        EXPECT_EQ(Appearance::scheme(), scheme);
        // The rounded corner shows the window colour of the suffix's appearance.
        EXPECT_EQ(written.image.pixelColor(0, 0), Appearance::windowBackground(scheme));
        EXPECT_EQ(panelsShown(), 0);
        EXPECT_FALSE(driver.previewPanel);
    }
    EXPECT_EQ(driver.failedImages(), 0);
}

TEST_F(SnapshotDriverRunTest, AReleasedModelWritesAndLogsNothing) {
    driver.model = nullptr;
    testing::ScopedLogRecording log;
    ASSERT_TRUE(testing::runToEnd(driver.captureMenuBar("dark", folder.path())));
    EXPECT_FALSE(std::filesystem::exists(folder / "menubar-dark.png"));
    EXPECT_EQ(log.sink->records().size(), 0u);
    EXPECT_EQ(panelsShown(), 0);
}

TEST_F(SnapshotDriverRunTest, MenuOnlyKeepsThePanelOpenUntilTheNextOneOrTheModelGoes) {
    arguments({"--snapshot", folder.path().string(), "--snapshot-menu-only"});
    ASSERT_TRUE(testing::runToEnd(driver.captureMenuBar("dark", folder.path())));
    QPointer<QWidget> first = driver.previewPanel;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->objectName(), SnapshotDriver::menuBarPanelName);
    EXPECT_TRUE(std::filesystem::exists(folder / "menubar-dark.png"));

    ASSERT_TRUE(testing::runToEnd(driver.captureMenuBar("dark", folder.path())));
    EXPECT_FALSE(first);
    ASSERT_TRUE(driver.previewPanel);
    EXPECT_EQ(panelsShown(), 1);

    // The popover holds the model: the panel goes with it.
    testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
    model.reset();
    EXPECT_FALSE(driver.previewPanel);
}

TEST_F(SnapshotDriverRunTest, WithoutAFolderNothingRunsAndTheModelIsNotKept) {
    driver.model = nullptr;
    testing::ScopedLogRecording log;
    for (const std::vector<std::string>& given : std::vector<std::vector<std::string>>{
             {}, {"--snapshot"}, {"--snapshot-menu-only", "--snapshot-settings"}}) {
        arguments(given);
        EXPECT_FALSE(SnapshotDriver::directory());
        driver.runIfRequested(model.get());
        EXPECT_FALSE(driver.model);
    }
    testing::drainMainLoop();
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(log.sink->messages(LogLevel::notice), std::vector<std::string>{});
}

TEST_F(SnapshotDriverRunTest, AFullRunSizesTheWindowWritesBothMenuBarsResetsAndQuits) {
    const std::filesystem::path out = folder / "deep" / "out";
    arguments({"--snapshot", out.string(), "--snapshot-compact"});
    int opened = 0;
    driver.openMainWindow = [this, &opened] {
        ++opened;
        window = std::make_unique<QWidget>();
        window->setWindowTitle("Morrowlake");
        window->resize(1000, 700);
        window->show();
    };
    std::vector<std::optional<MainWindowSection>> sections;
    QObject listening;
    QObject::connect(&driver, &SnapshotDriver::changed, &listening, [this, &sections](SnapshotDriver::Field field) {
        if (field == SnapshotDriver::Field::forcedSection) sections.push_back(driver.forcedSection.get());
    });
    driver.model = nullptr;
    driver.runIfRequested(model.get());
    EXPECT_EQ(driver.model, model.get());
    testing::turnUntil([this] { return exits > 0; });
    ASSERT_EQ(exits, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(window->size(), QSize(960, 760));
    EXPECT_EQ(namesIn(out), runNames(SnapshotSwitches{}, false));
    EXPECT_EQ(testing::fileMode(out), 0700u);
    EXPECT_EQ(testing::fileMode(folder / "deep"), 0700u);
    EXPECT_EQ(readPNG(out / "menubar-light.png").image.width(), 720);
    EXPECT_EQ(sections, (std::vector<std::optional<MainWindowSection>>{MainWindowSection::activity, std::nullopt}));
    EXPECT_EQ(Appearance::choice(), Appearance::Choice::none);
    EXPECT_EQ(AppTermination::exitCode, 0);
    const std::vector<std::string> notices = log.sink->messages(LogLevel::notice);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), "Snapshots written to <private>");
    EXPECT_EQ(log.sink->messages(LogLevel::error), std::vector<std::string>{});
}

TEST_F(SnapshotDriverRunTest, ARunWithAnImageNotWrittenEndsWithExitStatusOne) {
    // A file where the folder should be: it cannot be made, and every write fails.
    const std::filesystem::path out = folder / "taken";
    testing::writeFile(out, "");
    arguments({"--snapshot", out.string()});
    driver.model = nullptr;
    driver.runIfRequested(model.get());
    testing::turnUntil([this] { return exits > 0; });
    ASSERT_EQ(exits, 1);
    EXPECT_EQ(AppTermination::exitCode, 1);
    EXPECT_EQ(driver.failedImages(), int(runNames(SnapshotSwitches{}, false).size()));
    const std::vector<std::string> errors = log.sink->messages(LogLevel::error);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Could not write snapshot menubar-light: Not a directory"),
              errors.end());
}

// The smoke run: the application made as `main` makes it over a demonstration folder with one
// tracker, every stage switch, offscreen, with the waits scaled down. ctest runs it on its own,
// with TZ=UTC and LANG=C.UTF-8 (tests/CMakeLists.txt). Every text its screens, sheets, panes,
// popovers and menus show, and the report it writes, is in this desktop's words.
TEST_F(SnapshotDriverRunTest, TheDemonstrationFolderBecomesEveryScreenInBothAppearances) {
    const std::filesystem::path demo = folder / "demo", out = folder / "snapshots", runtime = folder / "run";
    const std::filesystem::path home = folder / "home", config = folder / "config";
    for (const auto& made : {demo, runtime, home / ".claude", config}) std::filesystem::create_directories(made);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const auto demoDB = testing::CLIProcess::run({"demo-db", demo.string(), "--weeks", "4", "--seed", "42"},
                                                 testing::cliEnvironment({{"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}}));
    ASSERT_EQ(demoDB.status, 0) << demoDB.err;
    testing::writeFile(demo / "trackers.json",
                       ActivityTracker::encode({ActivityTracker(ActivityTracker::makeID(), "Deep work", {})}));
    const std::string claudeSettings = "{\"hooks\": {}, \"theme\": \"dark\"}\n";
    testing::writeFile(home / ".claude" / "settings.json", claudeSettings);
    testing::ScopedEnvironment environment[] = {
        {"MORROWLAKE_HOME", demo.c_str()}, {"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}, {"XDG_RUNTIME_DIR", runtime.c_str()},
        {"TZ", "UTC"}, {"LANG", "C.UTF-8"},
    };

    // The fixture's model and its exit stand-in give way to the application's.
    driver.model = nullptr;
    testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
    model.reset();
    AppTermination::resetForTesting();
    const std::vector<std::string> given{"morrowlake", "--snapshot", out.string(), "--snapshot-onboarding",
                                         "--snapshot-settings", "--snapshot-diagnostics", "--snapshot-export"};
    driver.arguments = [given] { return given; };
    ReadableTexts texts;
    readingDuringRun = &texts;
    driver.sleep = sleepThenRead;
    driver.writeWindow = [this, &texts](const std::string& name, const std::filesystem::path& to) {
        texts.stage = name;
        texts.readShownWindows();
        driver.write(name, to);
    };
    std::vector<std::string> argumentText = given;
    std::vector<char*> argv;
    for (std::string& argument : argumentText) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int status = -1;
    {
        QApplication::setQuitOnLastWindowClosed(false);
        MorrowlakeApp app(int(given.size()), argv.data());
        status = QApplication::exec();
    }
    testing::processWidgetEvents();
    MainWindowOpener::resetForTesting();
    WindowPresentation::shared().resetForTesting();
    ApplicationInstance::releaseForTesting();
    QApplication::setQuitOnLastWindowClosed(true);
    readingDuringRun = nullptr;

    EXPECT_EQ(status, 0);
    const std::vector<std::string> notices = log.sink->messages(LogLevel::notice);
    EXPECT_NE(std::find(notices.begin(), notices.end(), "Snapshots written to <private>"), notices.end());
    std::vector<std::string> expected = runNames(SnapshotSwitches{{}, false, false, true, true, true, true}, true);
    EXPECT_EQ(expected.size(), 64u);
    expected.push_back("diagnostics-report-dark.txt");
    expected.push_back("diagnostics-report-light.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(out), expected);
    for (const std::string& name : namesIn(out)) {
        if (!name.ends_with(".png")) continue;
        SCOPED_TRACE(name);
        const QImage image = readPNG(out / name).image;
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width() % 2, 0);
        EXPECT_EQ(image.height() % 2, 0);
        EXPECT_FALSE(isSingleColour(image));
        // The report, export and tracker-editor sheets have sizes of their own.
        const bool otherSheet = name.starts_with("diagnostics-making-") || name.starts_with("diagnostics-report-") ||
                                name.starts_with("export-sheet-") || name.starts_with("tracker-search-");
        if (name.starts_with("menubar-")) {
            EXPECT_EQ(image.width(), 720);
        } else if (name.starts_with("onboarding-")) {
            EXPECT_EQ(image.size(), QSize(1240, 1120));
        } else if (!otherSheet) {
            EXPECT_EQ(image.size(), QSize(2400, 1520));
        }
    }
    // The making image pictures the sheet at work, not the report it then shows.
    for (const std::string appearance : {"light", "dark"}) {
        const QImage making = readPNG(out / ("diagnostics-making-" + appearance + ".png")).image;
        const QImage report = readPNG(out / ("diagnostics-report-" + appearance + ".png")).image;
        EXPECT_NE(making, report) << appearance;
    }
    for (const char* text : {"diagnostics-report-light.txt", "diagnostics-report-dark.txt"}) {
        EXPECT_FALSE(testing::readFile(out / text).empty()) << text;
        EXPECT_EQ(testing::fileMode(out / text), 0600u) << text;
        texts.firstSeen.try_emplace(testing::readFile(out / text), text);
    }
    EXPECT_GT(texts.firstSeen.size(), 500u) << "the screens were read";
    for (const auto& [text, where] : texts.firstSeen) {
        const std::vector<std::string> words = testing::macWordsIn(text);
        if (!words.empty()) ADD_FAILURE() << where << " says " << words.front() << ": " << text.substr(0, 600);
    }
    for (const std::string& message : log.sink->messages()) {
        EXPECT_EQ(message.find("No window to snapshot"), std::string::npos) << message;
        EXPECT_EQ(message.find("Could not write snapshot"), std::string::npos) << message;
    }
    // The setup stage never finishes: no login item, the agent's settings untouched.
    EXPECT_FALSE(std::filesystem::exists(config / "autostart"));
    EXPECT_EQ(testing::readFile(home / ".claude" / "settings.json"), claudeSettings);
}

}  // namespace
}  // namespace morrowlake
