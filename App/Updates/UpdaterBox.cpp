#include "App/Updates/UpdaterBox.hpp"

#include "App/Shell/WindowPresentation.hpp"

namespace morrowlake {

std::string UpdaterBox::explanation() const {
    if (isStopped_) return stoppedExplanation;
    if (isPostponing_) return postponingExplanation;
    return {};
}

std::string UpdaterBox::feedURL() const {
    if (!controller_) return {};
    return controller_->updater().feedURL().value_or(std::string());
}

void UpdaterBox::refresh() {
    if (!controller_) return;
    lastCheck_ = controller_->updater().lastUpdateCheckDate();
    canCheck_ = controller_->updater().canCheckForUpdates();
    isPostponing_ = controller_->gate().isHolding();
}

void UpdaterBox::apply(const UpdateReminder::Event& event) {
    const std::optional<std::string> before = reminder_.version;
    reminder_.apply(event);
    if (reminder_.version != before) Q_EMIT changed();
    WindowPresentation& presentation = WindowPresentation::shared();
    presentation.dockBadge = reminder_.dockBadge();
    presentation.applyDockBadge();
}

}  // namespace morrowlake
