#include "CLI/Commands/IgnoreCommands.hpp"

#include <filesystem>
#include <ostream>

#include "CLI/CLIEntry.hpp"
#include "Core/CaptureRules/BrowserFamilies.hpp"
#include "Core/Events/WindowPreview.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Settings/SettingsStore.hpp"

namespace morrowlake {

IgnoreCommands::IgnoreCommands(const CLIEntry& entry) : entry_(entry) {}

std::string_view IgnoreCommands::verdictWords(HiddenReason reason) {
    switch (reason) {
        case HiddenReason::privateBrowsing: return "private window";
        case HiddenReason::app: return "ignored app";
        case HiddenReason::site: return "ignored site";
        case HiddenReason::keyword: return "keyword";
        case HiddenReason::folder: return "ignored folder";
    }
    return "";
}

void IgnoreCommands::run(const std::string& title, const std::optional<std::string>& bundleID,
                         const std::optional<std::string>& url, const std::optional<std::string>& document,
                         const std::optional<std::string>& settingsPath) const {
    const std::filesystem::path settingsURL =
        settingsPath ? std::filesystem::path(*settingsPath) : AppPaths::live(entry_.environment()).settingsURL();
    Settings settings;
    try {
        settings = SettingsStore(settingsURL).load();
    } catch (...) {
        Log::settings().failure("debug ignore could not load %{private}s", {settingsURL}, std::current_exception(),
                                LogLevel::info);
        entry_.fail("Could not read " + settingsURL.string() +
                    ". Ignore rules were not evaluated; the file has not been changed.");
    }
    std::error_code error;
    const bool missing = !std::filesystem::exists(settingsURL, error) && !error;

    const IgnoreRules rules = settings.ignoreRules();
    WindowSample sample;
    sample.bundleID = bundleID.value_or(defaultBundleID);
    sample.app = sample.bundleID;
    sample.title = title;
    sample.document = document;
    sample.url = url;
    sample.at = SystemClock().now();
    const WindowPreview preview = WindowPreview::make(sample, rules, true);

    entry_.print("settings   " + settingsURL.string() + (missing ? "  (missing — defaults)" : ""));
    std::string bundleLine = "bundle     " + sample.bundleID;
    if (std::optional<BrowserFamily> family = BrowserFamilies::family(sample.bundleID)) {
        bundleLine += "  (" + family->displayName + ")";
    }
    entry_.print(bundleLine);
    entry_.print("title      " + title);
    if (url) entry_.print("url        " + *url);
    if (document) entry_.print("document   " + *document);
    entry_.print("");

    if (!preview.hidden) {
        entry_.print("verdict    recorded");
        entry_.print("stored     " + (preview.storedTitle.empty() ? std::string("(no title)") : preview.storedTitle));
    } else {
        entry_.print("verdict    HIDDEN — " + std::string(verdictWords(*preview.hidden)));
        entry_.print("stored     (no title, no address, no document; hidden=\"" + std::string(rawValue(*preview.hidden)) +
                     "\")");
    }

    if (rules.ignoresPrivateBrowsing()) {
        const PrivateBrowsingVerdict verdict = rules.detector().evaluate(sample.bundleID, title, std::nullopt);
        entry_.print("private    " + (verdict.reason ? "yes, by " + verdict.reason->label() : std::string("no")));
    } else {
        entry_.print("private    detection is turned off in settings");
    }

    entry_.print("");
    entry_.print("rules      " + std::to_string(rules.bundleIDs().size()) + " app(s), " +
                 std::to_string(rules.domains().size()) + " site(s), " + std::to_string(rules.titleKeywords().size()) +
                 " keyword(s), " + std::to_string(rules.folders().size()) + " folder(s)");
}

int IgnoreCommands::dispatch(CLIEntry& entry) {
    const CLIOptions& options = entry.options();
    if (options.arguments.empty()) entry.fail(CLIEntry::ignoreUsage);
    IgnoreCommands(entry).run(options.arguments.front(), options.bundleID, options.url, options.document,
                              options.settingsPath);
    return static_cast<int>(CLIStatus::success);
}

}  // namespace morrowlake
