#pragma once

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "App/Features/MainWindow/MainWindowDetail.hpp"
#include "App/Features/MainWindow/MainWindowSection.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Shell/UserDefaults.hpp"
#include "App/UI/Activity/ActivityView.hpp"

class QFrame;
class QLabel;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QPushButton;

namespace morrowlake {

class ActivityModel;
class ActivitySidebar;
class DiagnosticReportModel;
class ExportModel;
class MainWindowModel;
class Navigator;
class OnboardingModel;
class SettingsView;
class StoredSettings;
class SidebarFooter;
class StartFailureView;
class WrapLabel;

// The setup notice over the detail: the notice verbatim, "Review startup settings" and a
// dismiss button, as one accessibility element "setup-notice".
class SetupNoticeRow : public QWidget {
    Q_OBJECT
public:
    SetupNoticeRow(std::function<void()> review, std::function<void()> dismiss, QWidget* parent = nullptr);

    void setText(const std::string& notice);
    WrapLabel* text() const { return text_; }
    QPushButton* reviewButton() const { return review_; }
    QToolButton* dismissButton() const { return dismiss_; }

private:
    WrapLabel* text_;
    QPushButton* review_;
    QToolButton* dismiss_;
};

// The main window's content: a split of the sidebar (the activity sidebar over the footer) and
// the detail (the setup notice over Activity, Settings or the start-failure view). It keeps
// only the last section, in the user defaults; everything else is its window model's and the
// navigator's, and every button calls one of their operations. The sheets of the window model
// (onboarding, the diagnostic report, the export) cover the window one at a time. Main thread.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    using Section = MainWindowSection;
    static constexpr const char* sectionKey = "mainWindow.section";
    static constexpr int sidebarMinimumWidth = 260;
    static constexpr int sidebarIdealWidth = 280;
    static constexpr int sidebarMaximumWidth = 360;
    static constexpr int detailMinimumWidth = 660;

    // What the window's buttons call; empty ones go to the window model and to the file
    // manager. Tests put their own.
    struct Operations {
        std::function<MainTask<void>()> retryBootstrap;
        std::function<void(const std::filesystem::path&)> revealFile;
    };

    // The models the window shows and hands on, and the pages and sheets whose models are not
    // its own, made by their owner.
    struct Parts {
        MainWindowModel& window;
        Navigator& navigator;
        ActivityModel& activity;
        const StoredSettings& settings;
        ActivityView::Parts activityPage;
        std::function<SidebarFooter*(QWidget* parent)> footer;
        std::function<SettingsView*(QWidget* parent)> settingsPage;
        std::function<QWidget*(std::shared_ptr<OnboardingModel> session)> onboardingSheet;
        std::function<QWidget*(std::shared_ptr<DiagnosticReportModel> session)> diagnosticReportSheet;
        std::function<QWidget*(std::shared_ptr<ExportModel> session)> exportSheet;
    };

    explicit MainWindow(Parts parts, QWidget* parent = nullptr);
    MainWindow(Parts parts, std::shared_ptr<UserDefaults> defaults, Operations operations, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The raw value of the section shown last ("activity" when none is stored).
    std::string storedSection() const;
    // "Settings" in Settings, otherwise "Activity".
    QString navigationTitle() const;
    MainWindowDetail shownDetail() const { return shownDetail_; }

    QSplitter* splitter() const { return splitter_; }
    QWidget* sidebar() const { return sidebar_; }
    QWidget* detail() const { return detail_; }
    ActivitySidebar* activitySidebar() const { return activitySidebar_; }
    SidebarFooter* sidebarFooter() const { return footer_; }
    SetupNoticeRow* setupNotice() const { return notice_; }
    StartFailureView* failureView() const { return failure_; }
    SettingsView* settingsView() const { return settings_; }
    ActivityView* activityView() const { return activity_; }

Q_SIGNALS:
    void navigationTitleChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showDetail();
    void showNotice();
    void sectionChanged();
    void syncSheets();
    void act(StartFailureAction action);

    Parts parts_;
    MainWindowModel& model_;
    Navigator& navigator_;
    std::shared_ptr<UserDefaults> defaults_;
    Operations operations_;
    QSplitter* splitter_;
    QWidget* sidebar_;
    QWidget* detail_;
    ActivitySidebar* activitySidebar_;
    SidebarFooter* footer_;
    SetupNoticeRow* notice_;
    QFrame* noticeDivider_;
    QStackedWidget* content_;
    ActivityView* activity_;
    SettingsView* settings_;
    StartFailureView* failure_;
    MainWindowDetail shownDetail_ = MainWindowDetail::activity;
    bool onScreen_ = false;
};

}  // namespace morrowlake
