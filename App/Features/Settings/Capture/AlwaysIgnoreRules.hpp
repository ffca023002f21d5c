#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/MainTask.hpp"
#include "Core/Maintenance/RedactionResult.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

// The always-ignore section's own state and rules: what an addition keeps and writes, the offer
// to remove what was already recorded and its outcome line, the reset confirmation, and the
// gathering of the older saved exclusions. It lives as long as its section (a child of it), and
// a task it started writes back only while it lives. Main thread only.
class AlwaysIgnoreRules : public QObject {
    Q_OBJECT
public:
    // The saves, the redaction and why the last save failed: the section gives those of the stored
    // settings and capture's status; tests give their own.
    struct Model {
        std::function<MainTask<bool>(std::function<void(Settings&)>)> updateSettingsAndRestart;
        std::function<MainTask<RedactionResult>()> redactAlreadyRecorded;
        std::function<std::optional<std::string>()> settingsError;
    };
    // Applies an addition to the settings: the settings to change and the kept entries.
    using Change = std::function<void(Settings&, const std::vector<std::string>&)>;

    static constexpr const char* offerTitle = "Also remove what was already recorded?";
    static constexpr const char* resetTitle = "Put the ignore lists back to their defaults?";
    static constexpr const char* resetMessage =
        "Remove your exclusions and restore automatic filtering and private browsing protection.";

    explicit AlwaysIgnoreRules(Model model, QObject* parent = nullptr);

    // The noun of the kind just added ("app", "website", "folder") while the offer is open.
    const std::optional<std::string>& pendingRedaction() const { return pendingRedaction_; }
    // The last outcome: a redaction's summary, or why saving an addition failed.
    const std::optional<std::string>& redactionMessage() const { return redactionMessage_; }
    bool confirmsReset() const { return confirmsReset_; }
    bool isRedacting() const { return isRedacting_; }
    bool canRetryRedaction() const { return canRetryRedaction_; }

    // Keeps the entries that are not empty once trimmed of spaces and tabs; with none kept it
    // writes nothing. A save opens the offer (also when nothing new was added); a refused one
    // shows the model's error instead.
    void add(const std::vector<std::string>& entries, const std::string& noun, Change change);
    // Saves a removal, a switch or the reset; its outcome shows only in the model's error line.
    void update(std::function<void(Settings&)> change);
    // Closes the offer and removes what today's rules match from the last 14 days.
    void redact();
    // "Keep it", or the offer closed any other way: the earlier outcome line stays.
    void declineRedaction();
    // The reset confirmation: asked for, then answered (the reset is saved only when confirmed).
    void askToReset();
    void answerReset(bool confirmed);

    // The offer's message for the pending noun ("rule" when none is pending).
    std::string redactionExplanation() const;
    static std::string redactionExplanation(const std::optional<std::string>& noun);

    // The entries trimmed of spaces and tabs at both ends (not line breaks), the empty ones dropped.
    static std::vector<std::string> kept(const std::vector<std::string>& entries);
    // Appends each entry `list` does not yet hold, in order (exact texts).
    static void appendingNew(std::vector<std::string>& list, const std::vector<std::string>& entries);
    // Removes every entry equal to `entry`.
    static void removing(std::vector<std::string>& list, const std::string& entry);

    // "Other saved exclusions": the title keywords and private markers whole, then the directory
    // and file names that are not built in, with their repeats.
    static std::vector<std::string> legacyRules(const Settings& settings);
    // The distinct entries of a gathered list, in plain character order.
    static std::vector<std::string> legacyRows(const std::vector<std::string>& gathered);
    static std::string legacyTitle(const std::vector<std::string>& gathered);
    // One "Remove" there: the entry leaves the title keywords, the private markers and the added
    // directory and file names; a built-in directory or file name of that text stays.
    static void removeLegacyRule(Settings& settings, const std::string& entry);

Q_SIGNALS:
    // A field above changed.
    void changed();

private:
    void finishAddition(bool saved, const std::string& noun);
    void finishRedaction(const RedactionResult& result);

    Model model_;
    std::optional<std::string> pendingRedaction_;
    std::optional<std::string> redactionMessage_;
    bool confirmsReset_ = false;
    bool isRedacting_ = false;
    bool canRetryRedaction_ = false;
};

}  // namespace morrowlake
