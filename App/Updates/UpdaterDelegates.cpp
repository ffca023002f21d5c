#include "App/Updates/UpdaterDelegates.hpp"

#include <utility>

#include "App/Shell/MainThread.hpp"

namespace morrowlake {

UpdaterDelegate::UpdaterDelegate(UpdateChannel channel, std::shared_ptr<RelaunchGate> gate)
    : storedChannel_(channel), gate_(std::move(gate)) {}

UpdateChannel UpdaterDelegate::channel() const {
    std::lock_guard guard(lock_);
    return storedChannel_;
}

std::set<std::string> UpdaterDelegate::allowedChannels() const {
    switch (channel()) {
        case UpdateChannel::stable: return {};
    }
    return {};
}

bool UpdaterDelegate::shouldPostponeRelaunch(const UpdateItem& item, std::function<void()> install) {
    if (!gate_->isBusy()) return false;
    gate_->hold(RelaunchGate::InstallBlock{std::move(install)});
    // Maintenance may have gone idle since the check: its observer found nothing to release.
    gate_->release();
    updaterLog().notice("update %{public}s waits for maintenance to finish", {item.displayVersionString});
    return true;
}

void UpdaterDelegate::didDownloadUpdate(const UpdateItem& item) const {
    updaterLog().notice("update %{public}s downloaded", {item.displayVersionString});
}

void UpdaterDelegate::willRelaunchApplication() const { updaterLog().notice("relaunching for an update"); }

UpdaterUserDriverDelegate::UpdaterUserDriverDelegate(Report report) : report_(std::move(report)) {}

void UpdaterUserDriverDelegate::willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item) const {
    updaterLog().notice("update %{public}s found; %{public}s",
                        {item.displayVersionString, handleShowingUpdate ? updaterShown : reminderShown});
    send(UpdateReminder::Found{item.displayVersionString, handleShowingUpdate});
}

void UpdaterUserDriverDelegate::didReceiveUserAttention() const { send(UpdateReminder::Looked{}); }

void UpdaterUserDriverDelegate::willFinishUpdateSession() const { send(UpdateReminder::Ended{}); }

void UpdaterUserDriverDelegate::send(UpdateReminder::Event event) const {
    Report report = report_;
    MainThread::post([report = std::move(report), event = std::move(event)] {
        if (report) report(event);
    });
}

}  // namespace morrowlake
