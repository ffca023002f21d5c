#pragma once

#include <QWidget>

#include <vector>

#include "App/Features/Activity/SetupChecklistRules.hpp"

class QVBoxLayout;

namespace morrowlake {

class AppModel;
class ClaudeHookModel;
class Navigator;

// The card on the Activity page that lists what is left to set up; it takes no space once
// everything is done. It changes nothing itself: the buttons lead to where each item is done.
class SetupChecklist : public QWidget {
    Q_OBJECT
public:
    using Item = SetupChecklistItem;
    static constexpr int maximumWidth = 520;

    // `hook` empty: the live hook state, read once now.
    SetupChecklist(AppModel& model, Navigator& navigator, ClaudeHookModel* hook = nullptr, QWidget* parent = nullptr);

    AppModel& model;
    Navigator& navigator;
    ClaudeHookModel& hook;

    bool accessibilityGranted() const;
    static bool isIncomplete(const AppModel& model, const ClaudeHookModel& hook);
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
    int lastTick_;
    bool incomplete_ = false;
};

}  // namespace morrowlake
