#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/CaptureRules/HiddenReason.hpp"

namespace morrowlake {

class CLIEntry;

// `debug ignore`: would the focused-window collector record this window, under which title,
// and if not, which rule hides it. Judges one imagined sample against a settings file's ignore
// rules exactly as the collector does; reads that file and nothing else.
class IgnoreCommands {
public:
    static constexpr const char* defaultBundleID = "com.google.Chrome";

    explicit IgnoreCommands(const CLIEntry& entry);

    // Prints the inputs and the verdict. An unreadable settings file ends the tool through
    // `fail` before anything is printed; a missing one judges the defaults.
    void run(const std::string& title, const std::optional<std::string>& bundleID, const std::optional<std::string>& url,
             const std::optional<std::string>& document, const std::optional<std::string>& settingsPath) const;

    // "private window", "ignored app", "ignored site", "keyword", "ignored folder".
    static std::string_view verdictWords(HiddenReason reason);

    // The table's row: the title must be given (an empty one counts).
    static int dispatch(CLIEntry& entry);

private:
    const CLIEntry& entry_;
};

}  // namespace morrowlake
