#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>

#include "App/Features/Activity/AttentionOverview.hpp"
#include "App/UI/Activity/FilledPanel.hpp"

class QPushButton;

namespace morrowlake {

class AppModel;
class FirstFitLayout;

// Where the period's recorded attention went, at the head of the statistics: rebuilt from the
// model whenever the window collector's status or the capture pause changes.
class AttentionOverviewView : public FilledPanel {
    Q_OBJECT
public:
    static constexpr int minimumRankingWidth = 220;

    AttentionOverviewView(AppModel& model, AttentionSummary summary, bool includesToday, const QString& period,
                          QWidget* parent = nullptr);

    // What the model says now.
    AttentionOverview overview() const;
    // The block as last built.
    const AttentionOverview& shown() const { return shown_; }

    QPushButton* noticeButton() const { return noticeButton_; }
    QPushButton* captureSettingsButton() const { return captureSettingsButton_; }
    FirstFitLayout* rankingsLayout() const { return rankings_; }
    QWidget* content() const { return content_; }

    // What "Check window access…" does where the button shows; nothing by default.
    std::function<void()> requestAccessibility;

private:
    void followCaptureWiring();
    void rebuild();
    QWidget* heading(QWidget* parent) const;
    QWidget* notice(const AttentionOverview::Notice& notice, QWidget* parent);
    QWidget* rankings(QWidget* parent);
    QWidget* emptyRow(QWidget* parent);

    AppModel& model_;
    AttentionSummary summary_;
    bool includesToday_;
    QString period_;
    AttentionOverview shown_;
    QWidget* content_ = nullptr;
    QPushButton* noticeButton_ = nullptr;
    QPushButton* captureSettingsButton_ = nullptr;
    FirstFitLayout* rankings_ = nullptr;
    QMetaObject::Connection wiringChanges_;
};

}  // namespace morrowlake
