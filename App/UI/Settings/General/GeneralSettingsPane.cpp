#include "App/UI/Settings/General/GeneralSettingsPane.hpp"

#include <QPointer>
#include <QScrollBar>

#include "App/Features/Settings/General/GeneralPaneModel.hpp"

namespace morrowlake {

namespace {

std::shared_ptr<GeneralPaneState> makeState(GeneralPaneModel& model, const GeneralSettingsPane::Options& options,
                                            bool awaitsLoginApproval) {
    const GeneralPaneModel* owner = &model;
    GeneralPaneState::Services services{
        [](const ThemeColor& colour) { return Theme::hex(colour); },
        [owner](std::string accentHex) { return owner->saveAccent(std::move(accentHex)); },
        options.timer,
    };
    return std::make_shared<GeneralPaneState>(std::move(services), awaitsLoginApproval);
}

bool requiresApproval(const GeneralSettingsPane::Options& options) {
    return options.loginItemRequiresApproval && options.loginItemRequiresApproval();
}

}  // namespace

GeneralSettingsPane::GeneralSettingsPane(GeneralPaneModel& model, QWidget* parent) : GeneralSettingsPane(model, Options{}, parent) {}

GeneralSettingsPane::GeneralSettingsPane(GeneralPaneModel& model, Options options, QWidget* parent)
    : GeneralSettingsPane(model, options, makeState(model, options, requiresApproval(options)), parent) {}

// The state is made before the form, which builds the sections that share it.
GeneralSettingsPane::GeneralSettingsPane(GeneralPaneModel& model, Options options, std::shared_ptr<GeneralPaneState> state,
                                         QWidget* parent)
    : SettingsForm(
          [&model, &options, &state]() -> std::vector<QWidget*> {
              return {new StartupSettingsSection(model, *state, options.loginItemRequiresApproval, options.openURL),
                      new AppearanceSettingsSection(model, *state), new SetupSettingsSection(model),
                      new StatusSettingsSection(model), new SupportSettingsSection(model)};
          },
          parent),
      model(model),
      options_(std::move(options)),
      state_(std::move(state)) {}

GeneralSettingsPane::~GeneralSettingsPane() = default;

StartupSettingsSection* GeneralSettingsPane::startup() const { return static_cast<StartupSettingsSection*>(sections()[0]); }
AppearanceSettingsSection* GeneralSettingsPane::appearance() const {
    return static_cast<AppearanceSettingsSection*>(sections()[1]);
}
SetupSettingsSection* GeneralSettingsPane::setup() const { return static_cast<SetupSettingsSection*>(sections()[2]); }
StatusSettingsSection* GeneralSettingsPane::status() const { return static_cast<StatusSettingsSection*>(sections()[3]); }
SupportSettingsSection* GeneralSettingsPane::support() const { return static_cast<SupportSettingsSection*>(sections()[4]); }

void GeneralSettingsPane::showEvent(QShowEvent* event) {
    SettingsForm::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    if (!GeneralSettings::scrollsToSupport(options_.snapshotAnchor)) return;
    MainThread::Action scroll = [pane = QPointer<GeneralSettingsPane>(this)] {
        if (pane) pane->scrollToSupport();
    };
    if (options_.timer) {
        options_.timer(GeneralSettings::snapshotScrollDelay, std::move(scroll));
    } else {
        MainThread::after(GeneralSettings::snapshotScrollDelay, std::move(scroll));
    }
}

void GeneralSettingsPane::scrollToSupport() {
    QWidget* section = support();
    const QPoint bottom = section->mapTo(widget(), QPoint(0, section->height()));
    ensureVisible(0, bottom.y(), 0, 20);
}

}  // namespace morrowlake
