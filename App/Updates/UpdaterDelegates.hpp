#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "App/Updates/RelaunchGate.hpp"
#include "App/Updates/UpdateFramework.hpp"
#include "Core/Presentation/MenuBarGlyphState.hpp"
#include "Core/Settings/UpdateChannel.hpp"

namespace morrowlake {

// The framework's updater delegate: the channel, and the gate that holds a relaunch back while
// maintenance runs. Answers on the main thread.
class UpdaterDelegate {
public:
    UpdaterDelegate(UpdateChannel channel, std::shared_ptr<RelaunchGate> gate);

    UpdateChannel channel() const;
    // The stable channel adds none.
    std::set<std::string> allowedChannels() const;
    // True holds the install back: `install` then runs on the main thread once maintenance is idle.
    bool shouldPostponeRelaunch(const UpdateItem& item, std::function<void()> install);
    bool shouldRelaunchApplication() const { return true; }
    // The settings decide.
    bool shouldPromptForPermissionToCheckForUpdates() const { return false; }
    void didDownloadUpdate(const UpdateItem& item) const;
    void willRelaunchApplication() const;

    RelaunchGate& gate() const { return *gate_; }

private:
    mutable std::mutex lock_;
    UpdateChannel storedChannel_;
    std::shared_ptr<RelaunchGate> gate_;
};

// The framework's user-driver delegate: turns what the framework shows into reminder events,
// each handed to `report` on the main thread, whatever thread the framework called from.
class UpdaterUserDriverDelegate {
public:
    using Report = std::function<void(const UpdateReminder::Event&)>;
    static constexpr const char* reminderShown = "reminder shown";
    static constexpr const char* updaterShown = "the updater shows it";

    explicit UpdaterUserDriverDelegate(Report report);

    bool supportsGentleScheduledUpdateReminders() const { return true; }
    bool shouldHandleShowingScheduledUpdate(const UpdateItem&, bool /*immediateFocus*/) const { return false; }
    void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item) const;
    void didReceiveUserAttention() const;
    void willFinishUpdateSession() const;

private:
    void send(UpdateReminder::Event event) const;

    Report report_;
};

}  // namespace morrowlake
