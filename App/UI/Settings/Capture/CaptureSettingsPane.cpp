#include "App/UI/Settings/Capture/CaptureSettingsPane.hpp"

#include <QLayout>
#include <QScrollBar>
#include <QShowEvent>

#include <chrono>

#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/MainWindow/SidebarFooterRows.hpp"
#include "App/Features/Settings/Capture/ClaudeHookModel.hpp"
#include "App/Features/Settings/General/GeneralSettingsModel.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/Startup/Permissions.hpp"
#include "App/Startup/WiFiAuthorization.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/SheetHost.hpp"
#include "App/UI/Onboarding/ClaudeHookDiffSheet.hpp"
#include "App/UI/Settings/Capture/AlwaysIgnoreSection.hpp"
#include "App/UI/Settings/Capture/CaptureSettingsSections.hpp"
#include "App/UI/Settings/Capture/DeviceUsageSettingsSection.hpp"
#include "App/UI/Settings/Capture/PowerSettingsSection.hpp"
#include "App/UI/Settings/Capture/VPNSettingsSection.hpp"
#include "App/UI/Settings/Capture/WiFiSettingsSection.hpp"

namespace morrowlake {

CaptureSettingsPane::CaptureSettingsPane(CaptureStatusModel& capture, StoredSettings& settings, Navigator& navigator,
                                         QWidget* parent)
    : CaptureSettingsPane(capture, settings, navigator, Services{}, parent) {}

CaptureSettingsPane::CaptureSettingsPane(CaptureStatusModel& capture, StoredSettings& settings, Navigator& navigator,
                                         Services services, QWidget* parent)
    : CaptureSettingsPane(capture, settings, navigator, services, makeParts(capture, settings, services), parent) {}

CaptureSettingsPane::CaptureSettingsPane(CaptureStatusModel& capture, StoredSettings& settings, Navigator& navigator,
                                         Services services, Parts parts, QWidget* parent)
    : SettingsForm([&parts] { return parts.sections; }, parent),
      captureStatus(capture),
      settings(settings),
      navigator(navigator),
      services_(std::move(services)),
      hook_(parts.hook),
      collectors_(parts.collectors),
      recovery_(parts.recovery),
      gnome_(parts.gnome),
      agents_(parts.agents),
      folders_(parts.folders),
      capture_(parts.capture),
      tagged_(std::move(parts.tagged)) {
    hook_->setParent(this);
    showRecovery();
    connect(&capture, &CaptureStatusModel::changed, this, [this] {
        if (captureStatus.value().collectors == shownCollectors_) return;
        showRecovery();
        // The window collector saw the extension come or go.
        if (!gnome_->isHidden()) gnome_->refresh();
    });
    connect(hook_, &ClaudeHookModel::changed, this, [this](ClaudeHookModel::Field field) {
        if (field == ClaudeHookModel::Field::pendingChange) showReview();
    });
    connect(&navigator, &Navigator::changed, this, [this](Navigator::Field field) {
        if (field == Navigator::Field::settingsAnchor && isVisible()) followAnchor();
    });
}

CaptureSettingsPane::~CaptureSettingsPane() {
    if (host_ && reviewed_) host_->setSheet(reviewOwner, std::nullopt);
}

CaptureSettingsPane::Parts CaptureSettingsPane::makeParts(CaptureStatusModel& capture, StoredSettings& settings,
                                                          const Services& services) {
    Parts parts{};
    parts.hook = services.installer ? new ClaudeHookModel(*services.installer) : new ClaudeHookModel();
    parts.collectors = new CollectorsSection(capture, settings, &CaptureSettingsPane::grant);
    parts.recovery = new AccessibilityRecoverySection(capture);
    parts.gnome = new GnomeExtensionSection(capture, services.gnomeExtension);
    parts.gnome->setVisible(
        CapturePaneRules::showsGnomeExtension(services.session.value_or(WindowSource::Session::fromEnvironment())));
    auto* deviceUsage = new DeviceUsageSettingsSection(settings);
    auto* power = new PowerSettingsSection(settings);
    parts.agents = new LocalAgentsSection(settings, *parts.hook, services.home);
    parts.folders = new WatchedFoldersSection(capture, settings);
    auto* alwaysIgnore = new AlwaysIgnoreSection(settings, capture);
    parts.capture = new CaptureControlSection(capture, settings);
    parts.tagged = {{"device-usage", deviceUsage},
                    {"power", power},
                    {"always-ignore", alwaysIgnore},
                    {windowCaptureAnchor, parts.recovery}};
    parts.sections = {parts.collectors, parts.recovery, parts.gnome, new WiFiSettingsSection(settings),
                      new VPNSettingsSection(settings), deviceUsage, power, parts.agents, parts.folders, alwaysIgnore,
                      parts.capture};
    return parts;
}

// The one reading of the variable, which the General pane's scroll shares.
const std::optional<std::string>& CaptureSettingsPane::snapshotAnchor() { return GeneralSettings::snapshotAnchor(); }

void CaptureSettingsPane::grant(CollectorKind kind) {
    switch (kind.value) {
        case CollectorKind::window: AccessibilityRequest::shared().request(); break;
        case CollectorKind::wifi: WiFiAuthorization::shared().requestAccess(); break;
        default: break;
    }
}

QWidget* CaptureSettingsPane::taggedSection(const std::string& tag) const {
    auto found = tagged_.find(tag);
    return found == tagged_.end() ? nullptr : found->second;
}

void CaptureSettingsPane::scrollTo(const std::string& tag) {
    QWidget* section = taggedSection(tag);
    if (!section) return;
    if (widget() && widget()->layout()) widget()->layout()->activate();
    verticalScrollBar()->setValue(section->y());
}

void CaptureSettingsPane::followAnchor() {
    const std::optional<std::string> anchor = navigator.settingsAnchor.get();
    if (!anchor || !taggedSection(*anchor)) return;
    // After the layout of this turn, so the section stands where it will be drawn.
    QPointer<CaptureSettingsPane> pane(this);
    MainThread::post([pane, tag = *anchor] {
        if (!pane || pane->navigator.settingsAnchor.get() != tag) return;
        pane->scrollTo(tag);
        pane->navigator.spendSettingsAnchor();
    });
}

void CaptureSettingsPane::showEvent(QShowEvent* event) {
    SettingsForm::showEvent(event);
    if (event->spontaneous()) return;
    if (!gnome_->isHidden()) gnome_->refresh();
    // The anchor is followed once the refresh has filled the rows above it.
    PaneRules::start(this, captureStatus.showing(), [this] {
        hook_->refresh();
        followAnchor();
    });
    const std::optional<std::string> anchor = services_.snapshotAnchor ? services_.snapshotAnchor() : snapshotAnchor();
    if (!CapturePaneRules::isScrollTag(anchor)) return;
    QPointer<CaptureSettingsPane> pane(this);
    MainThread::after(std::chrono::milliseconds(snapshotScrollDelayMilliseconds), [pane, tag = *anchor] {
        if (pane) pane->scrollTo(tag);
    });
}

void CaptureSettingsPane::showRecovery() {
    shownCollectors_ = captureStatus.value().collectors;
    recovery_->setVisible(CapturePaneRules::showsAccessibilityRecovery(shownCollectors_));
}

void CaptureSettingsPane::showReview() {
    const std::optional<ClaudeHookChange>& pending = hook_->pendingChange.get();
    if (pending == reviewed_) return;
    if (!host_) host_ = &SheetHost::of(this);
    // A new plan replaces the sheet's content; the host keeps one sheet per owner.
    if (reviewed_) {
        reviewed_.reset();
        host_->setSheet(reviewOwner, std::nullopt);
    }
    if (!pending) return;
    reviewed_ = *pending;
    QPointer<ClaudeHookModel> hook(hook_);
    const ClaudeHookChange change = *pending;
    const Theme accent = Theme::forSettings(settings.value());
    // Any other way out of the sheet is Skip, unless the sheet's own button already answered.
    auto dismissed = [hook, change] {
        if (hook && hook->pendingChange.get() == change) hook->skip();
    };
    host_->setSheet(reviewOwner,
                    SheetHost::Sheet{QString::fromStdString(change.settingsURL.string()),
                                     [hook, change, accent] {
                                         auto* sheet = new ClaudeHookDiffSheet(
                                             change, [hook] { if (hook) hook->install(); },
                                             [hook] { if (hook) hook->skip(); });
                                         theme(sheet, accent);
                                         return sheet;
                                     },
                                     dismissed});
}

}  // namespace morrowlake
