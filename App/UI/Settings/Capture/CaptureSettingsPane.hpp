#pragma once

#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/MainTask.hpp"
#include "App/UI/Settings/SettingsForm.hpp"
#include "Collectors/Framework/CollectorKind.hpp"
#include "Collectors/Window/WindowSource.hpp"
#include "Core/Agents/Claude/ClaudeHookChange.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"

namespace morrowlake {

namespace platform::gnome {
class GnomeShellExtensionInstaller;
}

class AppModel;
class ClaudeHookModel;
class SheetHost;
struct Settings;

class CollectorsSection;
class AccessibilityRecoverySection;
class GnomeExtensionSection;
class LocalAgentsSection;
class WatchedFoldersSection;
class CaptureControlSection;

// The Capture pane: everything that decides what is recorded, from the record switch down to
// the pause controls. It owns no settings: it reads the model and changes things only through
// the model's operations, each in a task of its own. Its one state is the Claude Code hook's,
// made with the pane; the hook's review sheet is the pane's too, shown on the window's sheet
// host while a change waits for review. Each showing, and each anchor the navigator is given
// while shown, scrolls to the section it names. Each showing starts the model (when it has not
// started) the way the settings view around it does, refreshes it with a permission check and
// reads the hook's file again.
class CaptureSettingsPane : public SettingsForm {
    Q_OBJECT
public:
    // What tests replace; empty fields are the live ones.
    struct Services {
        std::optional<ClaudeHookInstaller> installer;
        // The snapshot's scroll target; unset: `snapshotAnchor()`.
        std::function<std::optional<std::string>()> snapshotAnchor;
        std::string home;  // the folder shown as "~"; empty: the user's
        // Start-up on showing; unset: the settings view's around the pane, else the model's.
        std::function<MainTask<void>()> bootstrap;
        // The GNOME Shell extension's installer; unset: the user's folder and the session bus.
        std::shared_ptr<platform::gnome::GnomeShellExtensionInstaller> gnomeExtension;
        // The login session, which shows the extension's section under GNOME on Wayland; unset:
        // the environment's.
        std::optional<WindowSource::Session> session;
    };

    // The sheet host owner of the hook review.
    static constexpr const char* reviewOwner = "claude-hook-review";
    static constexpr int snapshotScrollDelayMilliseconds = 400;

    explicit CaptureSettingsPane(AppModel& model, QWidget* parent = nullptr);
    CaptureSettingsPane(AppModel& model, Services services, QWidget* parent = nullptr);
    // Takes the hook's review off the window: its answer would reach a state that is gone.
    ~CaptureSettingsPane() override;

    AppModel& model;
    ClaudeHookModel& hook() const { return *hook_; }

    // MORROWLAKE_SNAPSHOT_SCROLL as the process started, read once; none when unset.
    static const std::optional<std::string>& snapshotAnchor();

    // The value behind a capture switch: reading gives the stored field, writing saves the
    // setter's change and makes the running collectors follow (its result is not used), so the
    // switch moves only once that went through.
    struct BoolBinding {
        std::function<bool(const Settings&)> get;
        std::function<void(bool)> set;
    };
    static BoolBinding boolBinding(AppModel& model, bool Settings::*field,
                                   std::function<void(Settings&, bool)> set);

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
    static Parts makeParts(AppModel& model, const Services& services);
    CaptureSettingsPane(AppModel& model, Services services, Parts parts, QWidget* parent);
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
    QPointer<SheetHost> host_;
    std::optional<ClaudeHookChange> reviewed_;
};

}  // namespace morrowlake
