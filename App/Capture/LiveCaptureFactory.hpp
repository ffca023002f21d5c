#pragma once

#include <memory>

#include "App/Capture/CaptureCollectors.hpp"
#include "Core/Concurrency/ActorContext.hpp"

namespace morrowlake {

class AppIdentity;
class FrontmostApplication;
class ProcessApps;
class SessionCollector;
namespace platform::x11 {
class X11ActiveWindow;
}

// The collectors over the system: the session bus and logind for presence, X11 for windows,
// NetworkManager, the sound server, logind inhibitors and the routing table for context,
// inotify for files. Every reader connects lazily, so a missing service shows as that
// collector's status once it runs, never as a failure here.
class LiveCaptureFactory final : public CaptureFactory {
public:
    explicit LiveCaptureFactory(ActorContext context);
    ~LiveCaptureFactory() override;

    CaptureCollectorSet makeCollectors(const CaptureParts& parts, const Settings& settings) override;
    std::shared_ptr<FileCapture> makeFile(const CaptureParts& parts, const Settings& settings,
                                          double flushInterval) override;
    std::shared_ptr<PausableCollector> makeCodex(const CaptureParts& parts, const Settings& settings) override;

private:
    ActorContext context_;
    std::shared_ptr<const AppIdentity> identity_;
    std::shared_ptr<const ProcessApps> apps_;
    std::shared_ptr<FrontmostApplication> frontmost_;
    // The window, power and file collectors follow presence through it.
    std::shared_ptr<SessionCollector> session_;
};

}  // namespace morrowlake
