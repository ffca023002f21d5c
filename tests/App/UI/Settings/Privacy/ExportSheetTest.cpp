// The export sheet over its own export sources (an in-memory database, no saved trackers, the
// pool of the test): a written file closes it, a cancel leaves it open, and closing it mid-run
// frees nothing the run still uses.

#include "App/UI/Settings/Privacy/ExportSheet.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateEdit>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/Privacy/ExportSourceModel.hpp"
#include "App/UI/Kit/SheetHost.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "App/UI/Settings/Privacy/ExportControls.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/PaneGrounds.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

class ExportSheetTest : private testing::WidgetApplicationFirst, public ::testing::Test, protected testing::PaneGrounds {
protected:
    void SetUp() override { sources.setIsDatabaseOpen(true); }
    void TearDown() override {
        holder.reset();
        testing::processWidgetEvents();
        settle();
    }
    // The sheet inside a holder that plays the sheet host's dismissal.
    ExportSheet* makeSheet(bool confirms = true) {
        holder = std::make_unique<QWidget>();
        ViewEnvironment::set(holder.get(), Dismiss{[this] { ++dismissals; }});
        session = std::make_shared<ExportModel>(clock->now());
        auto* sheet = new ExportSheet(session, sources,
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

    ExportSourceModel sources{exportSources()};
    std::unique_ptr<QWidget> holder;
    std::shared_ptr<ExportModel> session;
    int dismissals = 0;
};

TEST_F(ExportSheetTest, AWrittenFileClosesTheSheetACancelLeavesItOpen) {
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
    ExportSheet* sheet = makeSheet(true);
    sheet->controls()->startExport();
    testing::turnUntil([this] { return session->isExporting.get(); });
    EXPECT_FALSE(sheet->controls()->exportButton()->isEnabled()) << "one run at a time";
    holder.reset();  // the sheet goes with its holder
    const std::weak_ptr<ExportModel> held = session;
    session.reset();
    settle();
    EXPECT_TRUE(fs::exists(folder / "out" / "morrowlake-2024-04-01_2024-05-01.md"));
    EXPECT_EQ(dismissals, 0) << "nobody is told once the sheet is gone";
    EXPECT_TRUE(held.expired()) << "the run let its session go when it ended";
}

// A visible scroll bar anywhere in the sheet.
bool scrolls(QWidget& sheet) {
    for (QScrollBar* bar : sheet.findChildren<QScrollBar*>())
        if (bar->isVisibleTo(&sheet)) return true;
    return false;
}

TEST_F(ExportSheetTest, AResultLineGrowsTheSheetInsteadOfScrollingIt) {
    session = std::make_shared<ExportModel>(clock->now());
    // As the sheet host holds it: a frameless dialog whose layout gives the sheet its size.
    holder = std::make_unique<QWidget>();
    auto* dialog = new SheetDialog(holder.get(), new ExportSheet(session, sources, {}), [] {});
    dialog->adjustSize();
    dialog->show();
    testing::processWidgetEvents();
    auto* sheet = dialog->findChild<ExportSheet*>();
    ASSERT_NE(sheet, nullptr);
    const int needed = dialog->layout()->totalHeightForWidth(dialog->width());
    EXPECT_FALSE(scrolls(*sheet));

    session->message = std::string("Export failed: The file could not be written because the disk is full.");
    testing::processWidgetEvents();
    SettingsFootnote* result = nullptr;
    for (SettingsFootnote* footnote : sheet->findChildren<SettingsFootnote*>())
        if (footnote->text().startsWith("Export failed")) result = footnote;
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isVisibleTo(sheet));
    EXPECT_FALSE(scrolls(*sheet)) << "the sheet grows, it does not scroll";
    // The sheet asks for the line's height, and its dialog gives it.
    EXPECT_GT(dialog->layout()->totalHeightForWidth(dialog->width()), needed);
    EXPECT_GE(dialog->height(), dialog->layout()->totalHeightForWidth(dialog->width()));
    EXPECT_GE(result->height(), result->heightForWidth(result->width())) << "the line is whole";
    const QRect inSheet(result->mapTo(sheet, QPoint()), result->size());
    EXPECT_TRUE(sheet->rect().contains(inSheet));
}

TEST_F(ExportSheetTest, TheChosenFormatIsFilledWithTheAccent) {
    ExportSheet* sheet = makeSheet();
    QAbstractButton* markdown = sheet->controls()->formats()->button(static_cast<int>(DigestExporter::Format::markdown));
    QAbstractButton* json = sheet->controls()->formats()->button(static_cast<int>(DigestExporter::Format::json));
    ASSERT_TRUE(markdown && json);
    ASSERT_TRUE(markdown->isChecked());
    const auto fill = [](QAbstractButton* segment) {
        const QImage image = testing::renderWidget(*segment, 2, QWidget::DrawChildren).convertToFormat(QImage::Format_ARGB32);
        // Just inside the segment's leading edge, clear of its title.
        return QColor::fromRgba(image.pixel(8, image.height() / 2));
    };
    const QColor accent = sheet->palette().color(QPalette::Highlight);
    const QColor chosen = fill(markdown);
    const QColor other = fill(json);
    EXPECT_LE(std::abs(chosen.red() - accent.red()) + std::abs(chosen.green() - accent.green()) +
                  std::abs(chosen.blue() - accent.blue()),
              24)
        << chosen.name().toStdString();
    EXPECT_NE(other.name(), chosen.name());
    EXPECT_LT(other.alpha(), 128) << "the others show the track through";
}

TEST_F(ExportSheetTest, TheSheetInItsPanelLightAndDark) {
    for (Appearance::Choice choice : {Appearance::Choice::light, Appearance::Choice::dark}) {
        Appearance::set(choice);
        session = std::make_shared<ExportModel>(clock->now());
        holder = std::make_unique<QWidget>();
        auto* dialog = new SheetDialog(holder.get(), new ExportSheet(session, sources, {}), [] {});
        session->message = std::string("Export failed: The disk is full.");
        dialog->show();
        testing::processWidgetEvents();
        dialog->adjustSize();
        testing::processWidgetEvents();
        testing::expectMatchesGoldenImage(testing::renderWidget(*dialog), __FILE__,
                                          choice == Appearance::Choice::light ? "ExportSheet-light" : "ExportSheet-dark");
        holder.reset();
    }
    Appearance::set(Appearance::Choice::light);
}

}  // namespace
}  // namespace morrowlake
