#include "App/UI/Support/HoverDetails.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/UI/Kit/ViewEnvironment.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using std::chrono::milliseconds;
using Entry = HoverDetailsModel::Entry;

// Waits on a clock of the test's own: nothing fires until the test moves it on.
class ManualDelays {
public:
    HoverDetailsModel::StartDelay starter() {
        return [this](QObject* owner, milliseconds delay, std::function<void()> elapsed) {
            auto* wait = new QObject(owner);
            waits_.push_back(Wait{wait, now_ + delay, std::move(elapsed)});
            return wait;
        };
    }
    void advance(milliseconds by) {
        const milliseconds until = now_ + by;
        for (;;) {
            auto due = waits_.end();
            for (auto wait = waits_.begin(); wait != waits_.end(); ++wait)
                if (wait->object && wait->at <= until && (due == waits_.end() || wait->at < due->at)) due = wait;
            if (due == waits_.end()) break;
            now_ = due->at;
            std::function<void()> elapsed = std::move(due->elapsed);
            waits_.erase(due);
            elapsed();
        }
        now_ = until;
    }
    std::vector<milliseconds> delays() const {
        std::vector<milliseconds> result;
        for (const Wait& wait : waits_)
            if (wait.object) result.push_back(wait.at - now_);
        return result;
    }

private:
    struct Wait {
        QPointer<QObject> object;
        milliseconds at;
        std::function<void()> elapsed;
    };
    milliseconds now_{0};
    std::vector<Wait> waits_;
};

TEST(HoverDetailsModelTest, TransitionsBetweenIdleWaitingAndShowing) {
    enum class Op { enter, leave, clear, advance };
    enum class State { idle, waiting, showing };
    struct Step {
        Op op;
        char target = 0;
        QString text = {};
        int value = 0;  // the pointer's x for an enter, milliseconds for an advance
        State expected = State::idle;
        char owner = 0;                 // the active target afterwards
        QString shows = {};             // the request (waiting) or the card (showing)
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int entryChanges;  // how often the card appeared, changed or went
    };
    const Case cases[] = {
        {"idle, waiting, then showing 0.15 s later",
         {{Op::enter, 'A', "Bar A", 10, State::waiting, 'A', "Bar A"},
          {Op::advance, 0, {}, 149, State::waiting, 'A', "Bar A"},
          {Op::advance, 0, {}, 1, State::showing, 'A', "Bar A"}},
         1},
        {"three targets within 0.15 s show only the last, 0.15 s after it",
         {{Op::enter, 'A', "Bar A", 10, State::waiting, 'A', "Bar A"},
          {Op::advance, 0, {}, 60, State::waiting, 'A', "Bar A"},
          {Op::enter, 'B', "Bar B", 20, State::waiting, 'B', "Bar B"},
          {Op::advance, 0, {}, 60, State::waiting, 'B', "Bar B"},
          {Op::enter, 'C', "Bar C", 30, State::waiting, 'C', "Bar C"},
          {Op::advance, 0, {}, 149, State::waiting, 'C', "Bar C"},
          {Op::advance, 0, {}, 1, State::showing, 'C', "Bar C"}},
         1},
        {"leaving while waiting cancels; entering again waits anew",
         {{Op::enter, 'A', "Bar A", 10, State::waiting, 'A', "Bar A"},
          {Op::advance, 0, {}, 100, State::waiting, 'A', "Bar A"},
          {Op::leave, 'A', {}, 0, State::idle},
          {Op::advance, 0, {}, 300, State::idle},
          {Op::enter, 'A', "Bar A", 10, State::waiting, 'A', "Bar A"},
          {Op::advance, 0, {}, 149, State::waiting, 'A', "Bar A"},
          {Op::advance, 0, {}, 1, State::showing, 'A', "Bar A"}},
         1},
        {"a late leave from another target changes nothing",
         {{Op::enter, 'A', "Bar A", 10, State::waiting, 'A', "Bar A"},
          {Op::advance, 0, {}, 150, State::showing, 'A', "Bar A"},
          {Op::leave, 'B', {}, 0, State::showing, 'A', "Bar A"},
          {Op::enter, 'B', "Bar B", 20, State::waiting, 'B', "Bar B"},
          {Op::leave, 'A', {}, 0, State::waiting, 'B', "Bar B"},
          {Op::advance, 0, {}, 150, State::showing, 'B', "Bar B"}},
         3},
        {"another target with an empty text hides the card",
         {{Op::enter, 'A', "Bar A", 10, State::waiting, 'A', "Bar A"},
          {Op::advance, 0, {}, 150, State::showing, 'A', "Bar A"},
          {Op::enter, 'B', "", 20, State::idle},
          {Op::advance, 0, {}, 300, State::idle}},
         2},
        {"a move in the same target while waiting keeps the delay and shows the latest request",
         {{Op::enter, 'A', "Hour 9 at 09:10", 10, State::waiting, 'A', "Hour 9 at 09:10"},
          {Op::advance, 0, {}, 100, State::waiting, 'A', "Hour 9 at 09:10"},
          {Op::enter, 'A', "Hour 9 at 09:40", 40, State::waiting, 'A', "Hour 9 at 09:40"},
          {Op::advance, 0, {}, 50, State::showing, 'A', "Hour 9 at 09:40"}},
         1},
        {"a move in the same target while showing replaces the card at once",
         {{Op::enter, 'A', "Hour 9 at 09:10", 10, State::waiting, 'A', "Hour 9 at 09:10"},
          {Op::advance, 0, {}, 150, State::showing, 'A', "Hour 9 at 09:10"},
          {Op::enter, 'A', "Hour 9 at 09:40", 40, State::showing, 'A', "Hour 9 at 09:40"}},
         2},
        {"an empty text from an idle model shows nothing",
         {{Op::enter, 'A', "", 10, State::idle}, {Op::advance, 0, {}, 300, State::idle}},
         0},
        {"clear hides everything and forgets the target",
         {{Op::enter, 'A', "Bar A", 10, State::waiting, 'A', "Bar A"},
          {Op::advance, 0, {}, 150, State::showing, 'A', "Bar A"},
          {Op::clear, 0, {}, 0, State::idle},
          {Op::enter, 'A', "Bar A", 10, State::waiting, 'A', "Bar A"}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualDelays clock;
        HoverDetailsModel model(clock.starter());
        QSignalSpy changes(&model, &HoverDetailsModel::entryChanged);
        std::map<char, QUuid> ids;
        auto id = [&](char target) {
            auto [found, made] = ids.try_emplace(target, QUuid::createUuid());
            return found->second;
        };
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            switch (step.op) {
                case Op::enter:
                    model.enter(id(step.target), step.text, QPointF(step.value, 5), QRectF(step.value, 0, 10, 40));
                    break;
                case Op::leave: model.leave(id(step.target)); break;
                case Op::clear: model.clear(); break;
                case Op::advance: clock.advance(milliseconds(step.value)); break;
            }
            switch (step.expected) {
                case State::idle:
                    EXPECT_FALSE(model.activeID());
                    EXPECT_FALSE(model.request());
                    EXPECT_FALSE(model.pending());
                    EXPECT_FALSE(model.entry.get());
                    break;
                case State::waiting:
                    EXPECT_EQ(model.activeID(), id(step.owner));
                    ASSERT_TRUE(model.request());
                    EXPECT_EQ(model.request()->text, step.shows);
                    EXPECT_TRUE(model.pending());
                    EXPECT_FALSE(model.entry.get());
                    break;
                case State::showing:
                    EXPECT_EQ(model.activeID(), id(step.owner));
                    EXPECT_FALSE(model.pending());
                    ASSERT_TRUE(model.entry.get());
                    EXPECT_EQ(model.entry.get()->id, id(step.owner));
                    EXPECT_EQ(model.entry.get()->text, step.shows);
                    EXPECT_EQ(model.entry, model.request());
                    break;
            }
            // At most one wait is ever running.
            EXPECT_LE(clock.delays().size(), 1u);
        }
        EXPECT_EQ(changes.count(), c.entryChanges);
    }
}

TEST(HoverDetailsModelTest, WaitsAreTheShowDelayAndGoWithTheModel) {
    ManualDelays clock;
    auto model = std::make_unique<HoverDetailsModel>(clock.starter());
    model->enter(QUuid::createUuid(), "Bar", QPointF(), QRectF());
    EXPECT_EQ(clock.delays(), std::vector<milliseconds>{milliseconds(150)});
    // A surface gone during the delay takes its wait along; nothing fires into it.
    model.reset();
    EXPECT_TRUE(clock.delays().empty());
    clock.advance(milliseconds(300));
}

TEST(HoverDetailsModelTest, TheDefaultWaitIsAPreciseSingleShotTimer) {
    testing::widgetApplication();
    HoverDetailsModel model;
    const QUuid id = QUuid::createUuid();
    QElapsedTimer clock;
    clock.start();
    model.enter(id, "Bar", QPointF(), QRectF());
    EXPECT_TRUE(model.pending());
    EXPECT_FALSE(model.entry.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.entry.get().has_value(); }, 5000));
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_FALSE(model.pending());
}

// MARK: placement

TEST(HoverDetailsOverlayTest, OriginBesideThePointerInsideTheContainerAndOffItsSource) {
    struct Case {
        const char* name;
        QSizeF container;
        QSizeF card;
        QPointF point;
        QRectF source;
        QPointF expected;
    };
    const Case cases[] = {
        {"kept inside the right edge", {400, 600}, {260, 160}, {300, 20}, {290, 10, 20, 8}, {132, 38}},
        {"14 right of and 18 below the pointer", {800, 600}, {200, 100}, {100, 100}, {90, 90, 10, 10}, {114, 118}},
        {"never above or left of the top-left margin", {600, 600}, {200, 100}, {-20, -30}, {300, 400, 10, 10}, {8, 8}},
        {"the top-left margins win in a small container", {100, 100}, {260, 160}, {50, 50}, {}, {8, 8}},
        {"above the source when it would cover it", {800, 600}, {200, 100}, {300, 300}, {280, 280, 60, 60}, {314, 172}},
        {"left of it with no room above", {800, 600}, {200, 100}, {300, 40}, {280, 20, 60, 60}, {72, 58}},
        {"below it with no room above or left", {800, 600}, {200, 100}, {60, 40}, {40, 20, 60, 60}, {74, 88}},
        {"overlapping when nothing fits", {300, 200}, {200, 100}, {100, 50}, {0, 0, 300, 200}, {92, 68}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entry entry{QUuid::createUuid(), "Title", c.point, c.source};
        EXPECT_EQ(HoverDetailsOverlay::origin(entry, c.container, c.card), c.expected);
    }

    // The first card is placed as 260 × 160 points.
    testing::widgetApplication();
    HoverDetailsModel model;
    QWidget root;
    HoverDetailsOverlay overlay(model, 360, &root);
    EXPECT_EQ(overlay.cardSize(), QSizeF(260, 160));
    Entry entry{QUuid::createUuid(), "Title", {300, 20}, {290, 10, 20, 8}};
    EXPECT_EQ(overlay.origin(entry, {400, 600}), QPointF(132, 38));
}

TEST(HoverDetailsOverlayTest, CardWidthIsTheContainerLessItsMarginsUpToTheMaximumNeverNegative) {
    EXPECT_EQ(HoverDetailsOverlay::cardWidth(200, 280), 184);
    EXPECT_EQ(HoverDetailsOverlay::cardWidth(1000, 360), 360);
    EXPECT_EQ(HoverDetailsOverlay::cardWidth(16, 280), 0);
    EXPECT_EQ(HoverDetailsOverlay::cardWidth(10, 280), 0);
}

// MARK: card

TEST(HoverDetailsCardTest, TheFirstLineIsTheTitleAndTheRestTheDetail) {
    using Parts = HoverDetailsCard::Parts;
    EXPECT_EQ(HoverDetailsCard::parts("P\nS"), (Parts{"P", QString("S")}));
    EXPECT_EQ(HoverDetailsCard::parts("Tuesday\nActive time: 42 min\n42 minutes active."),
              (Parts{"Tuesday", QString("Active time: 42 min\n42 minutes active.")}));
    EXPECT_EQ(HoverDetailsCard::parts("Only a title"), (Parts{"Only a title", std::nullopt}));
    EXPECT_EQ(HoverDetailsCard::parts(""), (Parts{"", std::nullopt}));
}

TEST(HoverDetailsCardTest, IsExactlyItsWidthAndEachDetailLineAddsALineAndItsSpacing) {
    testing::widgetApplication();
    const QSizeF title = HoverDetailsCard::size("Tuesday", 184);
    const QSizeF one = HoverDetailsCard::size("Tuesday\nActive time: 42 min", 184);
    const QSizeF two = HoverDetailsCard::size("Tuesday\nActive time: 42 min\n42 minutes active.", 184);
    EXPECT_EQ(title.width(), 184);
    EXPECT_EQ(two.width(), 184);
    const qreal detailLine = QFontMetricsF(TextStyle::system(12)).height();
    EXPECT_NEAR(one.height() - title.height(), HoverDetailsCard::spacing + detailLine, 1);
    EXPECT_NEAR(two.height() - one.height(), HoverDetailsCard::detailLineSpacing + detailLine, 1);
    // A long line wraps to the width instead of widening the card.
    const QSizeF wrapped = HoverDetailsCard::size(
        "Tuesday\nSummed within this hour across the displayed period, every day of it, one by one.", 184);
    EXPECT_EQ(wrapped.width(), 184);
    EXPECT_GT(wrapped.height(), one.height() + detailLine);
}

// MARK: surface, targets and card on screen

class HoverDetailsSurfaceTest : public testing::WidgetTest {
protected:
    // A window 400 × 300 whose content is a surface with two targets side by side.
    struct Scene {
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        QWidget* content = nullptr;
        QWidget* first = nullptr;
        QWidget* second = nullptr;
        HoverDetailsSurface* surface = nullptr;

        HoverDetailsCard* card() const { return surface->overlay()->card(); }
        bool showsCard() const { return card()->isVisible(); }
    };
    static Scene scene(qreal maxWidth = 360, QSize size = {400, 300}) {
        Scene made;
        made.window->resize(size);
        auto* layout = new QVBoxLayout(made.window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        made.content = new QWidget;
        layout->addWidget(made.content);
        made.first = new QWidget(made.content);
        made.first->setGeometry(20, 40, 60, 30);
        made.second = new QWidget(made.content);
        made.second->setGeometry(100, 40, 60, 30);
        hoverDetails(made.first, "First\nThe first target");
        hoverDetails(made.second, "Second\nThe second target");
        made.surface = hoverDetailsSurface(made.content, maxWidth);
        made.window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.window.get()));
        made.window->activateWindow();
        testing::processWidgetEvents();
        return made;
    }
    static void rest(QWidget* target, QPoint at) {
        QTest::mouseMove(target, at);
        QApplication::processEvents();
    }
    static bool waitForCard(const Scene& scene) {
        return QTest::qWaitFor([&] { return scene.showsCard(); }, 5000);
    }
};

TEST_F(HoverDetailsSurfaceTest, TheCardShowsOnlyAfterTheDelayNearThePointerAndFollowsIt) {
    Scene s = scene();
    QElapsedTimer clock;
    clock.start();
    rest(s.first, QPoint(10, 10));
    EXPECT_FALSE(s.showsCard());
    QTest::qWait(100);
    EXPECT_FALSE(s.showsCard());
    ASSERT_TRUE(waitForCard(s));
    EXPECT_GE(clock.elapsed(), 150);

    HoverDetailsCard* card = s.card();
    EXPECT_EQ(card->objectName(), "activity-hover-details");
    EXPECT_EQ(card->accessibleName(), "First\nThe first target");
    EXPECT_EQ(card->cardWidth(), 360);
    // Kept inside the right edge, it would cover its source; neither above nor left of it
    // fits, so it goes 8 points below it.
    const QRectF panel = card->panelRect().translated(card->pos());
    EXPECT_EQ(panel.topLeft(), QPointF(32, 78));
    EXPECT_FALSE(panel.intersects(QRectF(20, 40, 60, 30)));

    // Moving inside the target moves the card at once.
    rest(s.first, QPoint(30, 10));
    EXPECT_TRUE(s.showsCard());
    EXPECT_EQ(s.surface->model().entry.get()->point, QPointF(50, 50));

    // To the other target: hidden at once, then its own card after its own delay.
    rest(s.second, QPoint(10, 10));
    EXPECT_FALSE(s.showsCard());
    ASSERT_TRUE(waitForCard(s));
    EXPECT_EQ(s.card()->text(), "Second\nThe second target");

    // Off every target: hidden at once.
    rest(s.content, QPoint(300, 200));
    EXPECT_FALSE(s.showsCard());
}

TEST_F(HoverDetailsSurfaceTest, EscapeHidesTheCardAndStillReachesTheWindow) {
    struct EscapeCounter : QWidget {
        int escapes = 0;
        void keyPressEvent(QKeyEvent* event) override {
            if (event->key() == Qt::Key_Escape) ++escapes;
            QWidget::keyPressEvent(event);
        }
    };
    Scene s = scene();
    auto* focus = new EscapeCounter;
    focus->setParent(s.content);
    focus->setFocusPolicy(Qt::StrongFocus);
    focus->setGeometry(200, 200, 20, 20);
    focus->show();
    focus->setFocus();
    rest(s.first, QPoint(10, 10));
    ASSERT_TRUE(waitForCard(s));
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(s.showsCard());
    EXPECT_FALSE(s.surface->model().activeID());
    EXPECT_EQ(focus->escapes, 1);
}

TEST_F(HoverDetailsSurfaceTest, TheApplicationGoingInactiveHidesTheCard) {
    Scene s = scene();
    rest(s.first, QPoint(10, 10));
    ASSERT_TRUE(waitForCard(s));
    // What the platform reports when another application comes to the front; the offscreen
    // platform has no other applications.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(s.showsCard());
    EXPECT_TRUE(s.window->isVisible());
}

TEST_F(HoverDetailsSurfaceTest, ScrollingUnderARestingPointerHidesTheCard) {
    QWidget window;
    window.resize(300, 200);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    layout->addWidget(scroll);
    auto* list = new QWidget;
    list->setFixedSize(260, 600);
    std::vector<QWidget*> rows;
    for (int index = 0; index < 20; ++index) {
        auto* row = new QWidget(list);
        row->setGeometry(0, index * 30, 260, 28);
        hoverDetails(row, QString("Row %1").arg(index));
        rows.push_back(row);
    }
    scroll->setWidget(list);
    HoverDetailsSurface* surface = hoverDetailsSurface(&window, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    testing::processWidgetEvents();

    QTest::mouseMove(rows[2], QPoint(20, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return surface->overlay()->card()->isVisible(); }, 5000));
    EXPECT_EQ(surface->model().entry.get()->text, "Row 2");
    scroll->verticalScrollBar()->setValue(45);
    QApplication::processEvents();
    EXPECT_FALSE(surface->overlay()->card()->isVisible());
    EXPECT_FALSE(surface->model().activeID());
}

TEST_F(HoverDetailsSurfaceTest, TheCardTextComesFromThePointerTextThenTheStaticText) {
    Scene s = scene(280, {200, 300});
    hoverDetails(s.first, "S", [](QPointF at, QSizeF size) { return QString("P at %1 of %2").arg(at.x()).arg(size.width()); });
    hoverDetails(s.second, "Static\nline one\nline two");
    HoverDetailsTarget* first = HoverDetailsTarget::of(s.first);
    EXPECT_EQ(s.first->accessibleDescription(), "S");
    first->show(QPointF(15, 5));
    ASSERT_TRUE(waitForCard(s));
    EXPECT_EQ(HoverDetailsCard::parts(s.card()->text()), (HoverDetailsCard::Parts{"P at 15 of 60", QString("S")}));
    // A 200-wide container with a maximum of 280 gives a 184-wide card.
    EXPECT_EQ(s.card()->panelSize().width(), 184);
    EXPECT_EQ(s.surface->overlay()->cardSize(), s.card()->panelSize());
    // Point and source in the surface's space.
    EXPECT_EQ(s.surface->model().entry.get()->point, QPointF(35, 45));
    EXPECT_EQ(s.surface->model().entry.get()->source, QRectF(20, 40, 60, 30));

    HoverDetailsTarget::of(s.second)->show(QPointF(5, 5));
    ASSERT_TRUE(waitForCard(s));
    EXPECT_EQ(HoverDetailsCard::parts(s.card()->text()).detail, "line one\nline two");
}

TEST_F(HoverDetailsSurfaceTest, AHitOfPartsNamesThePartUnderThePointerAndAGapHidesAtOnce) {
    Scene s = scene();
    // Two cells of 20 points with a gap between them.
    hoverDetails(s.first, "Cells", [](QPointF at, QSizeF) -> std::optional<HoverDetailsHit> {
        if (at.x() < 20) return HoverDetailsHit{"Left cell", QRectF(0, 0, 20, 30)};
        if (at.x() >= 40) return HoverDetailsHit{"Right cell", QRectF(40, 0, 20, 30)};
        return std::nullopt;
    });
    HoverDetailsTarget* target = HoverDetailsTarget::of(s.first);
    target->show(QPointF(45, 10));
    ASSERT_TRUE(waitForCard(s));
    EXPECT_EQ(s.card()->text(), "Right cell");
    EXPECT_EQ(s.surface->model().entry.get()->source, QRectF(60, 40, 20, 30));
    target->show(QPointF(30, 10));
    EXPECT_FALSE(s.showsCard());
    EXPECT_FALSE(s.surface->model().activeID());
}

TEST_F(HoverDetailsSurfaceTest, ANewTextReachesAShowingCardAndHidingTheTargetHidesIt) {
    Scene s = scene();
    rest(s.first, QPoint(10, 10));
    ASSERT_TRUE(waitForCard(s));
    hoverDetails(s.first, "First\nChanged while showing");
    EXPECT_EQ(s.card()->text(), "First\nChanged while showing");
    s.first->hide();
    EXPECT_FALSE(s.showsCard());
}

TEST_F(HoverDetailsSurfaceTest, TheOverlayStaysOnTopAndNeverTakesThePointer) {
    Scene s = scene();
    // A view added after the surface still lies under the card.
    auto* late = new QWidget(s.content);
    late->setGeometry(200, 40, 60, 30);
    hoverDetails(late, "Late");
    late->show();
    EXPECT_EQ(s.content->children().last(), s.surface->overlay());
    rest(late, QPoint(10, 10));
    ASSERT_TRUE(waitForCard(s));
    EXPECT_TRUE(s.surface->overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The pointer over the card still reaches the target beneath it.
    EXPECT_EQ(s.content->childAt(s.card()->geometry().center()), nullptr);
}

TEST_F(HoverDetailsSurfaceTest, ATargetOutsideEverySurfaceDoesNothingAndASurfaceMayGoDuringTheDelay) {
    {
        QWidget window;
        window.resize(200, 100);
        auto* alone = new QWidget(&window);
        alone->setGeometry(10, 10, 50, 50);
        hoverDetails(alone, "Nobody shows this");
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::mouseMove(alone, QPoint(5, 5));
        QTest::qWait(200);
        EXPECT_TRUE(window.findChildren<HoverDetailsCard*>().isEmpty());
        EXPECT_FALSE(activityHover(alone));
    }

    Scene s = scene();
    rest(s.first, QPoint(10, 10));
    EXPECT_TRUE(s.surface->model().pending());
    s.window.reset();
    QTest::qWait(250);
}

TEST_F(HoverDetailsSurfaceTest, ACardMatchesItsGoldenImagesInLightAndDark) {
    auto draw = [] {
        QWidget root;
        root.resize(320, 150);
        root.setAutoFillBackground(true);
        HoverDetailsSurface* surface = hoverDetailsSurface(&root, 280);
        surface->model().entry = HoverDetailsModel::Entry{
            QUuid::createUuid(), "Tuesday, 3 March 2026\nActive time: 42 min\n42 minutes active.", QPointF(10, 0),
            QRectF()};
        return testing::renderWidget(root);
    };
    testing::expectMatchesGoldenImage(draw(), __FILE__, "HoverDetailsCard-light");
    Appearance::set(Appearance::Choice::dark);
    testing::expectMatchesGoldenImage(draw(), __FILE__, "HoverDetailsCard-dark");
}

}  // namespace
}  // namespace morrowlake
