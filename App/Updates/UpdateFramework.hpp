#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

class SchedulerBusyFlag;
class UpdaterDelegate;
class UpdaterUserDriverDelegate;

// The log of the update wiring.
const Logger& updaterLog();

// An update the framework found or downloaded.
struct UpdateItem {
    std::string displayVersionString;
};

class UpdaterError : public MorrowlakeError {
public:
    using MorrowlakeError::MorrowlakeError;
    static constexpr const char* unavailable = "not available on this system";
};

// The application-update framework's standard updater, as far as this application uses it. It is
// made without starting, given the two delegates, and calls them as it checks, downloads and
// installs. Main thread only.
class UpdateFramework {
public:
    using Factory = std::function<std::unique_ptr<UpdateFramework>(UpdaterDelegate&, UpdaterUserDriverDelegate&)>;

    virtual ~UpdateFramework() = default;

    virtual void setAutomaticallyChecksForUpdates(bool value) = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool value) = 0;
    // Throws UpdaterError when the updater cannot start.
    virtual void startUpdater() = 0;
    virtual void checkForUpdates() = 0;
    virtual std::optional<Instant> lastUpdateCheckDate() const = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual std::optional<std::string> feedURL() const = 0;
};

// Linux has no update framework: nothing checks, and starting fails.
class NullUpdateFramework final : public UpdateFramework {
public:
    void setAutomaticallyChecksForUpdates(bool value) override { checks_ = value; }
    void setAutomaticallyDownloadsUpdates(bool value) override { downloads_ = value; }
    void startUpdater() override { throw UpdaterError(UpdaterError::unavailable); }
    void checkForUpdates() override {}
    std::optional<Instant> lastUpdateCheckDate() const override { return std::nullopt; }
    bool canCheckForUpdates() const override { return false; }
    std::optional<std::string> feedURL() const override { return std::nullopt; }

    bool automaticallyChecksForUpdates() const { return checks_; }
    bool automaticallyDownloadsUpdates() const { return downloads_; }

private:
    bool checks_ = false;
    bool downloads_ = false;
};

// What the model's update operations use of the system; tests swap in fakes.
struct UpdateServices {
    UpdateFramework::Factory makeFramework;
    // Whether the running code satisfies the release signing requirement.
    std::function<bool()> isReleaseSigned;
    SchedulerBusyFlag* busyFlag = nullptr;

    // The null framework, no signature, the process-wide busy flag.
    static UpdateServices live();
};

}  // namespace morrowlake
