#pragma once

#include <QWidget>

#include <vector>

#include "App/Features/Activity/SetupChecklistRules.hpp"

class QVBoxLayout;

namespace morrowlake {

class CaptureStatusModel;
class ClaudeHookModel;
class Navigator;
class StoredSettings;

// The card on the Activity page that lists what is left to set up; it takes no space once
// everything is done. It changes nothing itself: the buttons lead to where each item is done.
// While it shows, each of capture's refreshes reads the hook's file again.
class SetupChecklist : public QWidget {
    Q_OBJECT
public:
    using Item = SetupChecklistItem;
    static constexpr int maximumWidth = 520;

    // `hook` empty: the live hook state, read once now.
    SetupChecklist(CaptureStatusModel& capture, StoredSettings& settings, Navigator& navigator,
                   ClaudeHookModel* hook = nullptr, QWidget* parent = nullptr);

    CaptureStatusModel& capture;
    StoredSettings& settings;
    Navigator& navigator;
    ClaudeHookModel& hook;

    bool accessibilityGranted() const;
    bool isIncomplete() const;
    void openCapture();
    std::vector<Item> items() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    QVBoxLayout* column_;
    // The statuses last built from: capture's other news leaves the card as it is.
    std::map<CollectorKind, CollectorStatus> shownCollectors_;
    bool incomplete_ = false;
};

}  // namespace morrowlake
