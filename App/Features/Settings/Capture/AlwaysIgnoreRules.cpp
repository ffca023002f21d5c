#include "App/Features/Settings/Capture/AlwaysIgnoreRules.hpp"

#include <algorithm>
#include <set>

#include "App/Features/Settings/Capture/IgnoreListRules.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"
#include "Core/Settings/Defaults.hpp"

namespace morrowlake {

namespace {

// The save of an addition: the change applied to the kept entries, handed over as a function.
MainTask<bool> saveAddition(AlwaysIgnoreRules::Model model, AlwaysIgnoreRules::Change change,
                            std::vector<std::string> entries) {
    std::function<void(Settings&)> apply = [change = std::move(change), entries = std::move(entries)](Settings& settings) {
        change(settings, entries);
    };
    co_return co_await model.updateSettingsAndRestart(std::move(apply));
}

}  // namespace

AlwaysIgnoreRules::AlwaysIgnoreRules(Model model, QObject* parent) : QObject(parent), model_(std::move(model)) {}

void AlwaysIgnoreRules::add(const std::vector<std::string>& entries, const std::string& noun, Change change) {
    std::vector<std::string> keep = kept(entries);
    if (keep.empty()) return;
    PaneRules::start(this, saveAddition(model_, std::move(change), std::move(keep)),
                     [this, noun](bool saved) { finishAddition(saved, noun); });
}

void AlwaysIgnoreRules::finishAddition(bool saved, const std::string& noun) {
    if (saved) {
        redactionMessage_.reset();
        canRetryRedaction_ = false;
        pendingRedaction_ = noun;
    } else {
        // The retry stays as it was: the failed run it offers to repeat is still the last one.
        redactionMessage_ = model_.settingsError ? model_.settingsError() : std::nullopt;
    }
    Q_EMIT changed();
}

void AlwaysIgnoreRules::update(std::function<void(Settings&)> change) {
    PaneRules::start(model_.updateSettingsAndRestart(std::move(change)));
}

void AlwaysIgnoreRules::redact() {
    pendingRedaction_.reset();
    isRedacting_ = true;
    Q_EMIT changed();
    PaneRules::start(this, model_.redactAlreadyRecorded(),
                     [this](RedactionResult result) { finishRedaction(result); });
}

void AlwaysIgnoreRules::finishRedaction(const RedactionResult& result) {
    redactionMessage_ = result.summary();
    canRetryRedaction_ = result.failure.has_value();
    isRedacting_ = false;
    Q_EMIT changed();
}

void AlwaysIgnoreRules::declineRedaction() {
    if (!pendingRedaction_) return;
    pendingRedaction_.reset();
    Q_EMIT changed();
}

void AlwaysIgnoreRules::askToReset() {
    if (confirmsReset_) return;
    confirmsReset_ = true;
    Q_EMIT changed();
}

void AlwaysIgnoreRules::answerReset(bool confirmed) {
    if (!confirmsReset_) return;
    confirmsReset_ = false;
    Q_EMIT changed();
    if (confirmed) update([](Settings& settings) { settings.resetIgnoreRulesToDefaults(); });
}

std::string AlwaysIgnoreRules::redactionExplanation() const { return redactionExplanation(pendingRedaction_); }

std::string AlwaysIgnoreRules::redactionExplanation(const std::optional<std::string>& noun) {
    return "The new " + noun.value_or("rule") +
           " is ignored from now on either way. Morrowlake can also go back over the " +
           std::to_string(Defaults::redactionWindowDays) +
           " days of raw records it still holds and remove everything the rule now matches — titles, addresses, "
           "documents and file names go, the time they took stays.\n\n"
           "Retained activity history and daily summaries are not altered. Use Clear history to remove those too.";
}

std::vector<std::string> AlwaysIgnoreRules::kept(const std::vector<std::string>& entries) {
    std::vector<std::string> result;
    for (const std::string& entry : entries) {
        std::string trimmed = UnicodeTrim::trimmingHorizontalWhitespace(entry);
        if (!trimmed.empty()) result.push_back(std::move(trimmed));
    }
    return result;
}

void AlwaysIgnoreRules::appendingNew(std::vector<std::string>& list, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries)
        if (!IgnoreListRules::contains(list, entry)) list.push_back(entry);
}

void AlwaysIgnoreRules::removing(std::vector<std::string>& list, const std::string& entry) {
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
}

std::vector<std::string> AlwaysIgnoreRules::legacyRules(const Settings& settings) {
    std::vector<std::string> gathered = settings.ignoredTitleKeywords;
    gathered.insert(gathered.end(), settings.extraPrivateMarkers.begin(), settings.extraPrivateMarkers.end());
    for (const std::string& name : settings.ignoredDirectoryNames)
        if (!IgnoreListRules::contains(Defaults::ignoredDirectoryNames(), name)) gathered.push_back(name);
    for (const std::string& name : settings.ignoredFileNames)
        if (!IgnoreListRules::contains(Defaults::ignoredFileNames(), name)) gathered.push_back(name);
    return gathered;
}

std::vector<std::string> AlwaysIgnoreRules::legacyRows(const std::vector<std::string>& gathered) {
    // std::string orders by bytes, which for UTF-8 is code point order: plain, not the locale's.
    std::set<std::string> distinct(gathered.begin(), gathered.end());
    return {distinct.begin(), distinct.end()};
}

std::string AlwaysIgnoreRules::legacyTitle(const std::vector<std::string>& gathered) {
    return "Other saved exclusions (" + std::to_string(gathered.size()) + ")";
}

void AlwaysIgnoreRules::removeLegacyRule(Settings& settings, const std::string& entry) {
    removing(settings.ignoredTitleKeywords, entry);
    removing(settings.extraPrivateMarkers, entry);
    // The group never lists a built-in name, so its "Remove" must not take one out either.
    if (!IgnoreListRules::contains(Defaults::ignoredDirectoryNames(), entry)) removing(settings.ignoredDirectoryNames, entry);
    if (!IgnoreListRules::contains(Defaults::ignoredFileNames(), entry)) removing(settings.ignoredFileNames, entry);
}

}  // namespace morrowlake
