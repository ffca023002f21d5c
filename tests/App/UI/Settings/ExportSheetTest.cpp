// The export sheet over a started model: a written file closes it, a cancel leaves it open, and
// closing it mid-run frees nothing the run still uses.

#include "App/UI/Settings/ExportSheet.hpp"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Model/AppModel.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "App/UI/Settings/ExportControls.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::run;

class ExportSheetTest : private testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void TearDown() override {
        holder.reset();
        testing::processWidgetEvents();
        settle();
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
    }
    void start() {
        model = makeModel();
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        model->dismissOnboarding();
    }
    // The sheet inside a holder that plays the sheet host's dismissal.
    ExportSheet* makeSheet(bool confirms = true) {
        holder = std::make_unique<QWidget>();
        ViewEnvironment::set(holder.get(), Dismiss{[this] { ++dismissals; }});
        session = std::make_shared<ExportSession>(clock->now());
        auto* sheet = new ExportSheet(session, *model,
                                      [this, confirms](const std::string& suggested) -> std::optional<fs::path> {
                                          if (!confirms) return std::nullopt;
                                          fs::create_directories(folder / "out");
                                          return folder / "out" / suggested;
                                      },
                                      holder.get());
        holder->show();
        testing::processWidgetEvents();
        return sheet;
    }
    void settle() {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::drainMainLoop();
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> holder;
    std::shared_ptr<ExportSession> session;
    int dismissals = 0;
};

TEST_F(ExportSheetTest, AWrittenFileClosesTheSheetACancelLeavesItOpen) {
    start();
    ExportSheet* sheet = makeSheet(false);
    EXPECT_EQ(sheet->width(), ExportSheet::sheetWidth);
    EXPECT_EQ(sheet->controls()->toPicker()->maximumDate(), QDate(2024, 5, 1)) << "no day after today";
    sheet->controls()->exportButton()->click();
    settle();
    EXPECT_EQ(dismissals, 0) << "a cancel leaves the sheet open";

    sheet = makeSheet(true);
    sheet->controls()->exportButton()->click();
    settle();
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(fs::exists(folder / "out" / "morrowlake-2024-04-01_2024-05-01.md"));

    sheet->closeButton()->click();
    EXPECT_EQ(dismissals, 2);
}

TEST_F(ExportSheetTest, ClosingTheSheetMidRunStillWritesTheFile) {
    start();
    ExportSheet* sheet = makeSheet(true);
    sheet->controls()->startExport();
    testing::turnUntil([this] { return session->isExporting.get(); });
    EXPECT_FALSE(sheet->controls()->exportButton()->isEnabled()) << "one run at a time";
    holder.reset();  // the sheet goes with its holder
    const std::weak_ptr<ExportSession> held = session;
    session.reset();
    settle();
    EXPECT_TRUE(fs::exists(folder / "out" / "morrowlake-2024-04-01_2024-05-01.md"));
    EXPECT_EQ(dismissals, 0) << "nobody is told once the sheet is gone";
    EXPECT_TRUE(held.expired()) << "the run let its session go when it ended";
}

}  // namespace
}  // namespace morrowlake
