// The report sheet offscreen, over a session whose report arrives when the test says, with the
// real clipboard and file dialog where a user meets them.

#include "App/UI/Settings/About/DiagnosticReportSheet.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Diagnostics/SupportContact.hpp"
#include "App/UI/Settings/SettingsView.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/SettingsPanes.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/DemonstrationFolder.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

// Available or not; records the drafts it is given and takes each.
struct RecordingMail final : MailComposer {
    bool available = true;
    std::vector<Draft> drafts;
    bool isAvailable() const override { return available; }
    MainTask<bool> compose(Draft draft) override { return take(this, std::move(draft)); }
    static MainTask<bool> take(RecordingMail* mail, Draft draft) {
        mail->drafts.push_back(std::move(draft));
        co_return true;
    }
};

DiagnosticReport wideReport() {
    DiagnosticReport report;
    report.createdAt = Instant(std::chrono::seconds(1'766'000'000));
    report.text = "Morrowlake diagnostic report\n\n" + std::string(400, '=') + "\nlast line\n";
    return report;
}

MainTask<DiagnosticReport> makeAfter(int* calls, std::shared_ptr<MainEvent> gate) {
    ++*calls;
    if (!gate->isSet()) co_await gate->wait();
    co_return wideReport();
}

// The sheet needs only its session: no application model.
class DiagnosticReportSheetTest : public testing::WidgetTest {
protected:
    void TearDown() override {
        sheet.reset();
        gate->set();
        testing::drainMainLoop();
        WidgetTest::TearDown();
    }

    std::shared_ptr<DiagnosticReportModel> makeSession(std::shared_ptr<SavePanel> panel = {}) {
        DiagnosticReportModel::Services services;
        services.mail = mail;
        services.savePanel = std::move(panel);
        services.environment = Environment{{"XDG_RUNTIME_DIR", folder.path().string()}};
        services.makeReport = [this] { return makeAfter(&calls, gate); };
        session = std::make_shared<DiagnosticReportModel>(std::move(services));
        return session;
    }
    void showSheet() {
        sheet = std::make_unique<DiagnosticReportSheet>(session);
        sheet->show();
        testing::processWidgetEvents();
        // Its first showing asks the session for the report.
        testing::turnUntil([this] { return calls == 1; });
    }
    void arrive() {
        gate->set();
        testing::turnUntil([this] { return session->report.get().has_value(); });
        testing::processWidgetEvents();
    }

    testing::TemporaryDirectory folder;
    std::shared_ptr<RecordingMail> mail = std::make_shared<RecordingMail>();
    std::shared_ptr<DiagnosticReportModel> session;
    std::unique_ptr<DiagnosticReportSheet> sheet;
    std::shared_ptr<MainEvent> gate = std::make_shared<MainEvent>();
    int calls = 0;
};

TEST_F(DiagnosticReportSheetTest, TheProgressShowsUntilTheReportArrivesThenTheTextFromTheTop) {
    makeSession();
    testing::drainMainLoop();
    EXPECT_EQ(calls, 0) << "nothing is made before the sheet shows";
    showSheet();
    EXPECT_EQ(sheet->size(), QSize(720, 520));
    EXPECT_TRUE(sheet->progress()->isVisible());
    EXPECT_FALSE(sheet->reportText()->isVisible());
    EXPECT_EQ(sheet->progress()->accessibleName(), "Making the report. Reading this run's log takes a few seconds.");
    for (QPushButton* button : {sheet->copyButton(), sheet->saveButton(), sheet->emailButton()}) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    // Shown again while the report is being made: no second report.
    sheet->hide();
    sheet->show();
    testing::processWidgetEvents();
    EXPECT_EQ(calls, 1);

    arrive();
    EXPECT_FALSE(sheet->progress()->isVisible());
    ASSERT_TRUE(sheet->reportText()->isVisible());
    EXPECT_EQ(sheet->reportText()->toPlainText().toStdString(), wideReport().text);
    EXPECT_TRUE(sheet->reportText()->isReadOnly());
    EXPECT_EQ(sheet->reportText()->accessibleName(), "Diagnostic report text");
    EXPECT_EQ(sheet->reportText()->textCursor().position(), 0);
    EXPECT_EQ(sheet->reportText()->verticalScrollBar()->value(), 0);
    EXPECT_GT(sheet->reportText()->horizontalScrollBar()->maximum(), 0) << "the wide line scrolls instead of wrapping";
    for (QPushButton* button : {sheet->copyButton(), sheet->saveButton(), sheet->emailButton()}) {
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    }
    EXPECT_FALSE(sheet->messageLine()->isVisible());
    EXPECT_EQ(calls, 1);
}

TEST_F(DiagnosticReportSheetTest, TheExplanationNamesThisComputerAndTheSupportAddress) {
    makeSession();
    showSheet();
    EXPECT_EQ(sheet->explanationLabel()->text().toStdString(),
              "Made on this computer and not sent anywhere. It leaves out window titles, website addresses, file and "
              "folder names, prompts, Wi-Fi names and your computer's name. Read it, then send it to " +
                  SupportContact::email() + " if you would like help.");
    EXPECT_EQ(sheet->emailButton()->accessibleName(), "Make a mail draft to support with the report attached");
    EXPECT_EQ(sheet->copyButton()->accessibleName(), "Copy the report");
    EXPECT_EQ(sheet->saveButton()->accessibleName(), "Save the report as a text file");
    EXPECT_EQ(sheet->doneButton()->accessibleName(), "Close the diagnostic report");
    EXPECT_TRUE(sheet->doneButton()->isDefault());
}

TEST_F(DiagnosticReportSheetTest, EmailIsOfferedOnlyWhileTheDesktopHasAWayToMakeADraft) {
    mail->available = false;
    makeSession();
    showSheet();
    arrive();
    EXPECT_FALSE(sheet->emailButton()->isVisible());

    mail->available = true;
    session->copy();  // any change redraws the row
    testing::processWidgetEvents();
    ASSERT_TRUE(sheet->emailButton()->isVisible());
    sheet->emailButton()->click();
    testing::turnUntil([this] { return !mail->drafts.empty() && session->message.get() != "Copied."; });
    testing::processWidgetEvents();
    ASSERT_EQ(mail->drafts.size(), 1u);
    EXPECT_EQ(mail->drafts[0].recipients, std::vector<std::string>{SupportContact::email()});
    EXPECT_TRUE(sheet->messageLine()->isVisible());
    EXPECT_EQ(sheet->messageLine()->text(), "The draft is in your mail program. Nothing is sent until you send it.");
}

TEST_F(DiagnosticReportSheetTest, CopyUsesTheClipboard) {
    makeSession();
    showSheet();
    arrive();
    sheet->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), wideReport().text);
    EXPECT_EQ(sheet->messageLine()->text(), "Copied.");
}

TEST_F(DiagnosticReportSheetTest, SaveWritesTheReportWhereTheFileDialogSays) {
    makeSession(std::make_shared<FileDialogSavePanel>());
    showSheet();
    arrive();
    const fs::path target = folder / "Saved report.txt";
    QString proposed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        proposed = dialog->selectedFiles().value(0);
        dialog->selectFile(QString::fromStdString(target.string()));
        static_cast<QDialog*>(dialog)->accept();
    });
    sheet->saveButton()->click();
    testing::processWidgetEvents();
    EXPECT_EQ(fs::path(proposed.toStdString()).filename().string(), wideReport().fileName());
    EXPECT_EQ(testing::readFile(target), wideReport().text);
    EXPECT_EQ(sheet->messageLine()->text(), "Saved as Saved report.txt.");
}

TEST_F(DiagnosticReportSheetTest, DoneDismissesThroughTheEnvironment) {
    makeSession();
    int dismissed = 0;
    sheet = std::make_unique<DiagnosticReportSheet>(session);
    ViewEnvironment::set(sheet.get(), Dismiss{[&dismissed] { ++dismissed; }});
    sheet->show();
    testing::processWidgetEvents();
    sheet->doneButton()->click();
    EXPECT_EQ(dismissed, 1);
}

TEST_F(DiagnosticReportSheetTest, LooksRightInLightAndDark) {
    makeSession();
    showSheet();
    const fs::path shots = fs::temp_directory_path() / "morrowlake-report-sheet";
    fs::create_directories(shots);
    EXPECT_TRUE(testing::renderWidget(*sheet).save(QString::fromStdString((shots / "making.png").string())));
    arrive();
    session->message = std::string("Saved as Morrowlake diagnostic report.txt.");
    testing::processWidgetEvents();
    for (auto [choice, name] : {std::pair{Appearance::Choice::light, "light"}, std::pair{Appearance::Choice::dark, "dark"}}) {
        Appearance::set(choice);
        testing::processWidgetEvents();
        const QImage image = testing::renderWidget(*sheet);
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QString::fromStdString((shots / (std::string(name) + ".png")).string())));
    }
    Appearance::set(Appearance::Choice::light);
}


// The application started over a demonstration folder: the real report in the sheet, saved
// through the file dialog, and the Updates and About panes of the settings, written as
// screenshots in light and dark.
class DiagnosticReportSheetDemonstrationTest : private testing::WidgetApplicationFirst,
                                               public testing::AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        testing::fillDemonstrationFolder(paths.container(), 2, folder / "home", clock);
        model = startedOverDemonstration();
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        model->dismissOnboarding();
    }
    void TearDown() override {
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        testing::processWidgetEvents();
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        if (model && model->loadState().value == AppModel::LoadState::ready) testing::run(model->shutdown());
        Appearance::set(Appearance::Choice::light);
    }
    void shoot(QWidget& view, const std::string& name) {
        for (auto [choice, scheme] : {std::pair{Appearance::Choice::light, "light"}, std::pair{Appearance::Choice::dark, "dark"}}) {
            Appearance::set(choice);
            testing::processWidgetEvents();
            const QImage image = testing::renderWidget(view);
            EXPECT_TRUE(image.save(QString::fromStdString((shots / (name + "-" + scheme + ".png")).string())));
        }
        Appearance::set(Appearance::Choice::light);
    }

    std::unique_ptr<AppModel> model;
    fs::path shots = [] {
        const fs::path made = fs::temp_directory_path() / "morrowlake-demonstration";
        fs::create_directories(made);
        return made;
    }();
};

TEST_F(DiagnosticReportSheetDemonstrationTest, TheRealReportIsShownAndSavedAndThePanesDrawn) {
    model->presentDiagnosticReport();
    const std::shared_ptr<DiagnosticReportModel> session = model->diagnosticReport();
    ASSERT_TRUE(session);
    DiagnosticReportSheet sheet(session);
    sheet.show();
    testing::processWidgetEvents();
    testing::turnUntil([&session] { return session->report.get().has_value(); });
    testing::processWidgetEvents();
    ASSERT_TRUE(session->report.get());
    const std::string text = session->report.get()->text;
    EXPECT_NE(text.find("Morrowlake"), std::string::npos);
    EXPECT_EQ(sheet.reportText()->toPlainText().toStdString(), text);

    const fs::path target = folder / "saved" / session->report.get()->fileName();
    fs::create_directories(target.parent_path());
    QTimer::singleShot(0, [&target] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(target.string()));
        static_cast<QDialog*>(dialog)->accept();
    });
    sheet.saveButton()->click();
    testing::processWidgetEvents();
    EXPECT_EQ(testing::readFile(target), text);
    EXPECT_EQ(sheet.messageLine()->text().toStdString(), "Saved as " + target.filename().string() + ".");
    shoot(sheet, "report-sheet");
    fs::copy_file(target, shots / "saved-report.txt", fs::copy_options::overwrite_existing);

    SettingsView settings(model->settingsWindow(), [owner = model.get()](SettingsPane pane) { return makeSettingsPane(pane, *owner); });
    settings.resize(640, 1100);
    settings.show();
    for (auto [pane, name] : {std::pair{SettingsPane::updates, "updates-pane"}, std::pair{SettingsPane::about, "about-pane"}}) {
        settings.setPane(pane);
        testing::processWidgetEvents();
        shoot(settings, name);
    }
}

}  // namespace
}  // namespace morrowlake
