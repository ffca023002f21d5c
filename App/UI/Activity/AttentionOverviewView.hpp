#pragma once

#include <QString>

#include <functional>
#include <map>

#include "App/Features/Activity/AttentionOverview.hpp"
#include "App/UI/Activity/FilledPanel.hpp"
#include "Collectors/Framework/CollectorKind.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"

class QPushButton;

namespace morrowlake {

class CaptureStatusModel;
class FirstFitLayout;
class Navigator;

// Where the period's recorded attention went, at the head of the statistics: rebuilt from
// capture's status whenever the collectors' statuses or the capture pause change, and for
// another period's attention.
class AttentionOverviewView : public FilledPanel {
    Q_OBJECT
public:
    static constexpr int minimumRankingWidth = 220;

    AttentionOverviewView(CaptureStatusModel& capture, Navigator& navigator, AttentionSummary summary,
                          bool includesToday, const QString& period, QWidget* parent = nullptr);

    // Another period's attention: built again only when it differs from the one shown.
    void setSummary(AttentionSummary summary, bool includesToday, const QString& period);

    // What capture's status says now.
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
    void rebuild();
    QWidget* heading(QWidget* parent) const;
    QWidget* notice(const AttentionOverview::Notice& notice, QWidget* parent);
    QWidget* rankings(QWidget* parent);
    QWidget* emptyRow(QWidget* parent);

    CaptureStatusModel& capture_;
    Navigator& navigator_;
    AttentionSummary summary_;
    bool includesToday_;
    QString period_;
    AttentionOverview shown_;
    // What the block was last built from.
    std::map<CollectorKind, CollectorStatus> shownCollectors_;
    bool shownPaused_ = false;
    QWidget* content_ = nullptr;
    QPushButton* noticeButton_ = nullptr;
    QPushButton* captureSettingsButton_ = nullptr;
    FirstFitLayout* rankings_ = nullptr;
};

}  // namespace morrowlake
