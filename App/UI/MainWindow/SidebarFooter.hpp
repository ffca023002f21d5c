#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <optional>

#include "App/Features/MainWindow/SidebarFooterRows.hpp"

class QFrame;

namespace morrowlake {

class CaptureStatusModel;
class Navigator;
class SidebarFooterLabel;
class StoredSettings;

// A flat button of the footer: its label in the footer's label style fills the row, and the
// whole rectangle takes the click. Its text is the label's title.
class SidebarFooterButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarFooterButton(QWidget* parent = nullptr);

    void setLabel(const SidebarFooterRows::Label& label);
    SidebarFooterLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SidebarFooterLabel* label_;
};

// The bottom of the main window's sidebar, top to bottom: a divider, the capture status, the
// Accessibility, Wi-Fi and file-access rows while their collector misses a permission, the
// agent-access switch and the section button. It follows capture's status, the settings and the
// navigator and keeps no state of its own. Main thread only.
class SidebarFooter : public QWidget {
    Q_OBJECT
public:
    // `quickSwitch`: the agent-access control, which the footer places and enables once start-up
    // is ready.
    SidebarFooter(CaptureStatusModel& capture, StoredSettings& settings, Navigator& navigator, QWidget* quickSwitch,
                  QWidget* parent = nullptr);

    const SidebarFooterRows& rows() const { return rows_; }
    SidebarFooterButton* statusRow() const { return status_; }
    SidebarFooterButton* accessibilityRow() const { return accessibility_; }
    SidebarFooterButton* wifiRow() const { return wifi_; }
    SidebarFooterButton* fileAccessRow() const { return fileAccess_; }
    QWidget* quickSwitch() const { return quickSwitch_; }
    SidebarFooterButton* sectionButton() const { return section_; }

private:
    void refresh();

    CaptureStatusModel& capture_;
    StoredSettings& settings_;
    Navigator& navigator_;
    SidebarFooterRows rows_;
    QFrame* divider_;
    SidebarFooterButton* status_;
    SidebarFooterButton* accessibility_;
    SidebarFooterButton* wifi_;
    SidebarFooterButton* fileAccess_;
    QWidget* quickSwitch_;
    SidebarFooterButton* section_;
};

}  // namespace morrowlake
