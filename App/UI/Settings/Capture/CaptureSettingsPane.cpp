#include "App/UI/Settings/Capture/CaptureSettingsPane.hpp"

#include <QLayout>
#include <QScrollBar>
#include <QShowEvent>

#include <chrono>

#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/MainWindow/SidebarFooterRows.hpp"
#include "App/Features/Settings/Capture/ClaudeHookModel.hpp"
#include "App/Features/Settings/General/GeneralSettingsModel.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Model/AppModel.hpp"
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
#include "App/UI/Settings/SettingsView.hpp"
#include "App/UI/Settings/Capture/VPNSettingsSection.hpp"
#include "App/UI/Settings/Capture/WiFiSettingsSection.hpp"

namespace morrowlake {

namespace {

MainTask<void> shownSteps(AppModel* model, std::function<MainTask<void>()> bootstrap) {
    MainTask<void> started = bootstrap ? bootstrap() : model->bootstrap();
    co_await std::move(started);
    co_await model->refresh(true);
}

}  // namespace

CaptureSettingsPane::CaptureSettingsPane(AppModel& model, QWidget* parent) : CaptureSettingsPane(model, Services{}, parent) {}

CaptureSettingsPane::CaptureSettingsPane(AppModel& model, Services services, QWidget* parent)
    : CaptureSettingsPane(model, services, makeParts(model, services), parent) {}

CaptureSettingsPane::CaptureSettingsPane(AppModel& model, Services services, Parts parts, QWidget* parent)
    : SettingsForm([&parts] { return parts.sections; }, parent),
      model(model),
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
    connect(&model, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field != AppModel::Field::collectorStatuses) return;
        showRecovery();
        // The window collector saw the extension come or go.
        if (!gnome_->isHidden()) gnome_->refresh();
    });
    connect(hook_, &ClaudeHookModel::changed, this, [this](ClaudeHookModel::Field field) {
        if (field == ClaudeHookModel::Field::pendingChange) showReview();
    });
    connect(&model.navigator, &Navigator::changed, this, [this](Navigator::Field field) {
        if (field == Navigator::Field::settingsAnchor && isVisible()) followAnchor();
    });
}

CaptureSettingsPane::~CaptureSettingsPane() {
    if (host_ && reviewed_) host_->setSheet(reviewOwner, std::nullopt);
}

CaptureSettingsPane::Parts CaptureSettingsPane::makeParts(AppModel& model, const Services& services) {
    Parts parts{};
    parts.hook = services.installer ? new ClaudeHookModel(*services.installer) : new ClaudeHookModel();
    parts.collectors = new CollectorsSection(model, &CaptureSettingsPane::grant);
    parts.recovery = new AccessibilityRecoverySection(model);
    parts.gnome = new GnomeExtensionSection(model, services.gnomeExtension);
    parts.gnome->setVisible(
        CapturePaneRules::showsGnomeExtension(services.session.value_or(WindowSource::Session::fromEnvironment())));
    auto* deviceUsage = new DeviceUsageSettingsSection(model.storedSettings());
    auto* power = new PowerSettingsSection(model.storedSettings());
    parts.agents = new LocalAgentsSection(model, *parts.hook, services.home);
    parts.folders = new WatchedFoldersSection(model);
    auto* alwaysIgnore = new AlwaysIgnoreSection(model);
    parts.capture = new CaptureControlSection(model);
    parts.tagged = {{"device-usage", deviceUsage},
                    {"power", power},
                    {"always-ignore", alwaysIgnore},
                    {windowCaptureAnchor, parts.recovery}};
    parts.sections = {parts.collectors, parts.recovery, parts.gnome, new WiFiSettingsSection(model.storedSettings()),
                      new VPNSettingsSection(model.storedSettings()), deviceUsage, power, parts.agents, parts.folders, alwaysIgnore,
                      parts.capture};
    return parts;
}

// The one reading of the variable, which the General pane's scroll shares.
const std::optional<std::string>& CaptureSettingsPane::snapshotAnchor() { return GeneralSettings::snapshotAnchor(); }

CaptureSettingsPane::BoolBinding CaptureSettingsPane::boolBinding(AppModel& model, bool Settings::*field,
                                                                  std::function<void(Settings&, bool)> set) {
    AppModel* owner = &model;
    return {[field](const Settings& settings) { return settings.*field; },
            [owner, set = std::move(set)](bool wanted) {
                PaneRules::start(owner->updateSettingsAndRestart([set, wanted](Settings& settings) { set(settings, wanted); }));
            }};
}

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
    const std::optional<std::string> anchor = model.navigator.settingsAnchor.get();
    if (!anchor || !taggedSection(*anchor)) return;
    // After the layout of this turn, so the section stands where it will be drawn.
    QPointer<CaptureSettingsPane> pane(this);
    MainThread::post([pane, tag = *anchor] {
        if (!pane || pane->model.navigator.settingsAnchor.get() != tag) return;
        pane->scrollTo(tag);
        pane->model.navigator.spendSettingsAnchor();
    });
}

void CaptureSettingsPane::showEvent(QShowEvent* event) {
    SettingsForm::showEvent(event);
    if (event->spontaneous()) return;
    std::function<MainTask<void>()> bootstrap = services_.bootstrap;
    for (QWidget* above = parentWidget(); !bootstrap && above; above = above->parentWidget())
        if (auto* view = qobject_cast<SettingsView*>(above)) bootstrap = view->polling().bootstrap;
    if (!gnome_->isHidden()) gnome_->refresh();
    // The anchor is followed once the refresh has filled the rows above it.
    PaneRules::start(this, shownSteps(&model, std::move(bootstrap)), [this] {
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
    recovery_->setVisible(CapturePaneRules::showsAccessibilityRecovery(model.collectorStatuses()));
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
    const Theme accent = Theme::forSettings(model.settings());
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
