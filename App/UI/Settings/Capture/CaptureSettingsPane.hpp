#pragma once

#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/UI/Settings/SettingsForm.hpp"
#include "Collectors/Framework/CollectorKind.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"
#include "Collectors/Window/WindowSource.hpp"
#include "Core/Agents/Claude/ClaudeHookChange.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"

namespace morrowlake {

namespace platform::gnome {
class GnomeShellExtensionInstaller;
}

class CaptureStatusModel;
class ClaudeHookModel;
class Navigator;
class SheetHost;
class StoredSettings;

class CollectorsSection;
class AccessibilityRecoverySection;
class GnomeExtensionSection;
class LocalAgentsSection;
class WatchedFoldersSection;
class CaptureControlSection;

// The Capture pane: everything that decides what is recorded, from the record switch down to
// the pause controls. It owns no settings: it reads capture's status and the stored settings
// and changes things only through their operations, each in a task of its own. Its one state is
// the Claude Code hook's, made with the pane; the hook's review sheet is the pane's too, shown on
// the window's sheet host while a change waits for review. Each showing, and each anchor the
// navigator is given while shown, scrolls to the section it names. Each showing asks capture's
// model to start and refresh (`showing`) and reads the hook's file again.
class CaptureSettingsPane : public SettingsForm {
    Q_OBJECT
public:
    // What tests replace; empty fields are the live ones.
    struct Services {
        std::optional<ClaudeHookInstaller> installer;
        // The snapshot's scroll target; unset: `snapshotAnchor()`.
        std::function<std::optional<std::string>()> snapshotAnchor;
        std::string home;  // the folder shown as "~"; empty: the user's
        // The GNOME Shell extension's installer; unset: the user's folder and the session bus.
        std::shared_ptr<platform::gnome::GnomeShellExtensionInstaller> gnomeExtension;
        // The login session, which shows the extension's section under GNOME on Wayland; unset:
        // the environment's.
        std::optional<WindowSource::Session> session;
    };

    // The sheet host owner of the hook review.
    static constexpr const char* reviewOwner = "claude-hook-review";
    static constexpr int snapshotScrollDelayMilliseconds = 400;

    CaptureSettingsPane(CaptureStatusModel& capture, StoredSettings& settings, Navigator& navigator,
                        QWidget* parent = nullptr);
    CaptureSettingsPane(CaptureStatusModel& capture, StoredSettings& settings, Navigator& navigator, Services services,
                        QWidget* parent = nullptr);
    // Takes the hook's review off the window: its answer would reach a state that is gone.
    ~CaptureSettingsPane() override;

    CaptureStatusModel& captureStatus;
    StoredSettings& settings;
    Navigator& navigator;
    ClaudeHookModel& hook() const { return *hook_; }

    // MORROWLAKE_SNAPSHOT_SCROLL as the process started, read once; none when unset.
    static const std::optional<std::string>& snapshotAnchor();

    // A permission button's action: window titles ask the Accessibility request, Wi-Fi names
    // the location authorisation; any other kind does nothing.
    static void grant(CollectorKind kind);

    CollectorsSection* collectors() const { return collectors_; }
    AccessibilityRecoverySection* recovery() const { return recovery_; }
    GnomeExtensionSection* gnomeExtension() const { return gnome_; }
    LocalAgentsSection* localAgents() const { return agents_; }
    WatchedFoldersSection* watchedFolders() const { return folders_; }
    CaptureControlSection* capture() const { return capture_; }
    // The sections a scroll may go to: "device-usage", "power", "always-ignore" (the snapshot's)
    // and `windowCaptureAnchor`, the window-capture explanation.
    QWidget* taggedSection(const std::string& tag) const;
    // Brings the tagged section to the top of the form.
    void scrollTo(const std::string& tag);
    // The change the shown review sheet holds; none while no review is shown.
    const std::optional<ClaudeHookChange>& shownReview() const { return reviewed_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The sections are made before the form that lays them out, and the hook state before them.
    struct Parts {
        ClaudeHookModel* hook;
        CollectorsSection* collectors;
        AccessibilityRecoverySection* recovery;
        GnomeExtensionSection* gnome;
        LocalAgentsSection* agents;
        WatchedFoldersSection* folders;
        CaptureControlSection* capture;
        std::map<std::string, QWidget*> tagged;
        std::vector<QWidget*> sections;
    };
    static Parts makeParts(CaptureStatusModel& capture, StoredSettings& settings, const Services& services);
    CaptureSettingsPane(CaptureStatusModel& capture, StoredSettings& settings, Navigator& navigator, Services services,
                        Parts parts, QWidget* parent);
    void showRecovery();
    void showReview();
    // Scrolls to the navigator's anchor when it names a section here, then clears it.
    void followAnchor();

    Services services_;
    ClaudeHookModel* hook_;
    CollectorsSection* collectors_;
    AccessibilityRecoverySection* recovery_;
    GnomeExtensionSection* gnome_;
    LocalAgentsSection* agents_;
    WatchedFoldersSection* folders_;
    CaptureControlSection* capture_;
    std::map<std::string, QWidget*> tagged_;
    // The statuses the recovery was last shown for.
    std::map<CollectorKind, CollectorStatus> shownCollectors_;
    QPointer<SheetHost> host_;
    std::optional<ClaudeHookChange> reviewed_;
};

}  // namespace morrowlake
