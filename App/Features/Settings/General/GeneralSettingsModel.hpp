#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Shell/MainThread.hpp"

namespace morrowlake {

// What the Startup section shows for one state of the login item.
struct LoginItemState {
    enum class Under { approvalClock, error, footnote };

    static constexpr const char* footnote = "Morrowlake only collects while it is running.";
    static constexpr const char* approvalLabel = "Requires approval in your desktop's Startup Applications.";
    static constexpr const char* approvalAccessibilityLabel =
        "Launch at login requires approval in your desktop's Startup Applications";
    static constexpr const char* waitingValue = "Waiting for approval in Startup Applications";
    static constexpr const char* approveButton = "Approve in Startup Applications…";
    static constexpr const char* settingsButton = "Autostart folder…";
    static constexpr const char* buttonAccessibilityLabel = "Open the autostart folder";

    bool toggle = false;  // what the launch toggle shows
    Under under = Under::footnote;
    std::string underText;  // the clock label's text, the error or the footnote
    std::string buttonTitle;
    std::string toggleAccessibilityValue;  // empty unless approval is awaited

    // The first that applies: approval awaited, a last failure, the plain state.
    static LoginItemState of(bool launchAtLogin, bool awaitsLoginApproval,
                             const std::optional<std::string>& loginItemError);

    bool operator==(const LoginItemState&) const = default;
};

// The General pane's rules that need no colour type.
struct GeneralSettings {
    GeneralSettings() = delete;

    static constexpr const char* supportAnchor = "support";
    static constexpr std::chrono::milliseconds accentDelay{300};
    static constexpr std::chrono::milliseconds snapshotScrollDelay{400};

    // "Use the default ochre" is off while the stored text is the default, letter case aside.
    static bool resetEnabled(const std::string& accentHex);
    static std::string setupFootnote(bool onboardingCompleted);
    // MORROWLAKE_SNAPSHOT_SCROLL as the process had it on first use; none when unset.
    static const std::optional<std::string>& snapshotAnchor();
    static bool scrollsToSupport(const std::optional<std::string>& anchor);
};

// The local state of the General pane: the login item's last failure and approval, and the
// accent being picked with its delayed save. A pick is shown at once and saved 0.3 s after the
// last one; a reset drops the waiting save; a save still waiting when the state goes is made
// then. A save's task holds only what `Services` gives it (the model), so it outlives the pane;
// its write back to the draft happens only while the state lives. `Color` is the picker's
// colour type. Main thread only.
template <typename Color>
class GeneralSettingsModel {
public:
    struct Services {
        // The text a picked colour is saved as.
        std::function<std::string(const Color&)> hex;
        // Saves `accentHex`; true when it was saved. Must not reach into the pane.
        std::function<MainTask<bool>(std::string)> saveAccent;
        // The delay of the save; empty: the main loop's.
        MainThread::Scheduler timer;
    };

    explicit GeneralSettingsModel(Services services, bool awaitsLoginApproval = false)
        : awaitsLoginApproval(awaitsLoginApproval),
          services_(std::move(services)),
          draft_(std::make_shared<Draft>()),
          pendingAccent_(GeneralSettings::accentDelay, services_.timer) {}

    std::optional<std::string> loginItemError;
    bool awaitsLoginApproval;

    const std::optional<Color>& draftAccent() const { return draft_->colour; }
    // Whether a picked colour waits for its save.
    bool pendingAccent() const { return pendingAccent_.isPending(); }
    // Told when a save clears the draft, so the picker shows the stored colour again.
    void onDraftCleared(std::function<void()> cleared) { draft_->cleared = std::move(cleared); }

    // The accent binding's reading: the draft, else the stored colour, else `fallback`.
    Color accent(const std::optional<Color>& stored, const Color& fallback) const {
        if (draft_->colour) return *draft_->colour;
        return stored ? *stored : fallback;
    }

    // The accent binding's writing.
    void pickAccent(Color colour) {
        draft_->colour = colour;
        pendingAccent_.schedule(
            [services = services_, weak = std::weak_ptr<Draft>(draft_), colour = std::move(colour)] {
                return save(services, weak, colour);
            });
    }

    // "Use the default ochre": the waiting save is dropped and the default saved instead.
    void resetAccent(std::string defaultHex) {
        pendingAccent_.cancel();
        draft_->colour.reset();
        PaneRules::start(services_.saveAccent(std::move(defaultHex)));
    }

    // The launch binding's reading.
    bool launchShows(bool launchAtLogin) const { return launchAtLogin || awaitsLoginApproval; }
    // The launch binding's last steps, once the model answered `error` for `wanted`.
    void finishLaunchChange(bool wanted, std::optional<std::string> error, bool requiresApproval) {
        awaitsLoginApproval = wanted && requiresApproval;
        loginItemError = awaitsLoginApproval ? std::nullopt : std::move(error);
    }

    LoginItemState loginItemState(bool launchAtLogin) const {
        return LoginItemState::of(launchAtLogin, awaitsLoginApproval, loginItemError);
    }

private:
    struct Draft {
        std::optional<Color> colour;
        std::function<void()> cleared;
    };

    static MainTask<void> save(Services services, std::weak_ptr<Draft> weak, Color colour) {
        // A failed save clears the draft too: the picker falls back to the stored colour.
        co_await services.saveAccent(services.hex(colour));
        std::shared_ptr<Draft> draft = weak.lock();
        if (!draft || draft->colour != colour) co_return;
        draft->colour.reset();
        if (draft->cleared) draft->cleared();
    }

    Services services_;
    std::shared_ptr<Draft> draft_;
    // Last, so it is flushed while the rest is still whole.
    DebouncedSave pendingAccent_;
};

}  // namespace morrowlake
