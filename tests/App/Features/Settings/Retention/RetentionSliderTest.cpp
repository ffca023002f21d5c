// The raw-retention slider's one-save-per-change rule, on a clock the test moves.

#include "App/Features/Settings/Retention/RetentionSlider.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "App/Features/Settings/PaneRules.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

using namespace std::chrono_literals;

class RetentionSliderTest : public ::testing::Test {
protected:
    RetentionSliderTest() { testing::qtApplication(); }
    ~RetentionSliderTest() override { testing::drainMainLoop(); }

    std::unique_ptr<RetentionSlider> make() {
        auto saved = this->saved;
        auto stored = this->stored;
        return std::make_unique<RetentionSlider>(RetentionSlider::Services{
            [stored] { return *stored; },
            [saved, stored, this](int64_t days) -> MainTask<void> { return save(saved, stored, days, savesSucceed); },
            delays.scheduler(),
            [this] { ++redraws; },
        });
    }
    static MainTask<void> save(std::shared_ptr<std::vector<int64_t>> saved, std::shared_ptr<int64_t> stored,
                               int64_t days, bool succeeds) {
        saved->push_back(days);
        if (succeeds) *stored = days;
        co_return;
    }
    void settle() { testing::drainMainLoop(); }

    testing::ManualDelays delays;
    std::shared_ptr<std::vector<int64_t>> saved = std::make_shared<std::vector<int64_t>>();
    std::shared_ptr<int64_t> stored = std::make_shared<int64_t>(14);
    bool savesSucceed = true;
    int redraws = 0;
};

TEST_F(RetentionSliderTest, ADragSavesOnceAtRelease) {
    auto slider = make();
    slider->setDragging(true);
    for (int days = 15; days <= 30; ++days) {
        slider->setRetentionBinding(days);
        EXPECT_EQ(slider->shownWindow(), days) << "the day count follows the thumb";
    }
    delays.advance(5s);
    EXPECT_TRUE(saved->empty()) << "nothing is saved while dragging";
    slider->setDragging(false);
    settle();
    EXPECT_EQ(*saved, std::vector<int64_t>{30});
    EXPECT_FALSE(slider->draftDays().has_value()) << "the stored window shows again";
    EXPECT_EQ(slider->shownWindow(), 30);
}

TEST_F(RetentionSliderTest, QuickChangesSaveOnceTheLastValueAfterTheQuietPeriod) {
    auto slider = make();
    slider->setRetentionBinding(15);
    delays.advance(400ms);
    slider->setRetentionBinding(16);
    delays.advance(400ms);
    slider->setRetentionBinding(17);
    EXPECT_TRUE(slider->pendingApply());
    delays.advance(599ms);
    EXPECT_TRUE(saved->empty());
    delays.advance(1ms);
    EXPECT_EQ(*saved, std::vector<int64_t>{17});
    EXPECT_FALSE(slider->pendingApply());
}

TEST_F(RetentionSliderTest, AwayAndBackSavesNothingAndDropsTheDraft) {
    auto slider = make();
    slider->setRetentionBinding(20);
    slider->setRetentionBinding(14);
    delays.advance(1s);
    EXPECT_TRUE(saved->empty());
    EXPECT_FALSE(slider->draftDays().has_value());
}

TEST_F(RetentionSliderTest, ValuesRoundHalvesAwayFromZero) {
    struct Case {
        double value;
        int64_t draft;
    };
    for (const Case& c : {Case{14.5, 15}, Case{14.4, 14}, Case{29.5, 30}, Case{3.49, 3}}) {
        auto slider = make();
        slider->setDragging(true);
        slider->setRetentionBinding(c.value);
        EXPECT_EQ(slider->draftDays(), c.draft) << c.value;
        EXPECT_EQ(slider->retentionBinding(), static_cast<double>(c.draft));
    }
}

TEST_F(RetentionSliderTest, AnApplyWaitingWhenTheSliderGoesStillSavesAtItsTime) {
    auto slider = make();
    slider->setRetentionBinding(21);
    slider.reset();
    EXPECT_TRUE(saved->empty());
    delays.advance(600ms);
    EXPECT_EQ(*saved, std::vector<int64_t>{21});
}

TEST_F(RetentionSliderTest, AFailedSaveFallsBackToTheStoredWindow) {
    savesSucceed = false;
    auto slider = make();
    slider->setDragging(true);
    slider->setRetentionBinding(40);
    slider->setDragging(false);
    settle();
    EXPECT_EQ(*saved, std::vector<int64_t>{40});
    EXPECT_FALSE(slider->draftDays().has_value());
    EXPECT_EQ(slider->shownWindow(), 14) << "the slider returns to the stored window";
}

TEST_F(RetentionSliderTest, AChangeDuringASlowSaveKeepsItsOwnDraft) {
    auto release = std::make_shared<MainEvent>();
    auto slider = std::make_unique<RetentionSlider>(RetentionSlider::Services{
        [this] { return *stored; },
        [this, release](int64_t days) -> MainTask<void> {
            saved->push_back(days);
            return [](std::shared_ptr<MainEvent> release, std::shared_ptr<int64_t> stored, int64_t days) -> MainTask<void> {
                co_await release->wait();
                *stored = days;
            }(release, stored, days);
        },
        delays.scheduler(),
        {},
    });
    slider->setDragging(true);
    slider->setRetentionBinding(20);
    slider->setDragging(false);
    settle();
    slider->setDragging(true);
    slider->setRetentionBinding(25);
    release->set();
    settle();
    EXPECT_EQ(slider->draftDays(), 25) << "the newer change keeps its draft";
    slider->setDragging(false);
    settle();
    EXPECT_EQ(*saved, (std::vector<int64_t>{20, 25}));
}

}  // namespace
}  // namespace morrowlake
