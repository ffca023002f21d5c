#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Collectors/Framework/CollectorStatus.hpp"
#include "Core/Presentation/AttentionSummary.hpp"

namespace morrowlake {

class Navigator;

// Where the recorded attention of a period went: the ranked apps and websites, what privacy
// rules hid or folded, and, when the period holds today and capture cannot record focused
// windows, a notice with the one action that fixes it. Every text and choice of the block, from
// the summary and what the model says of the window collector and the pause.
struct AttentionOverview {
    static constexpr std::string_view title = "Apps & websites";
    static constexpr std::string_view symbol = "macwindow";
    static constexpr std::string_view captureSettingsTitle = "Capture settings";

    // This desktop cannot grant window access from a button: an X11 session gives it or nothing.
    static constexpr bool canRequestAccessibility = false;

    struct Notice {
        enum class Action { resume, requestAccessibility };
        std::string title;
        std::string detail;
        std::string button;
        std::string buttonAccessibilityLabel;
        Action action = Action::resume;
        bool showsButton = true;

        bool operator==(const Notice&) const = default;
    };
    struct Row {
        std::string name;  // an app or a host: outside text, never markup
        std::string value;  // "12 m · 40%"
        double fraction = 0;
        std::string helpText;

        bool operator==(const Row&) const = default;
    };
    struct Ranking {
        std::string title;
        std::vector<Row> rows;
        std::string empty;  // shown instead of the rows when there are none
        bool isWebsite = false;

        bool operator==(const Ranking&) const = default;
    };
    // What stands under the heading and the notice.
    enum class Body { rankings, nothing, emptyRow };

    AttentionSummary summary;
    std::optional<CollectorStatus> windowStatus;  // the window collector's, when known
    bool isPaused = false;
    bool includesToday = false;
    std::string period;

    bool needsPermission() const;
    bool showsNotice() const;
    // Paused wins over the missing permission.
    std::optional<Notice> captureNotice() const;

    // "1 h 5 m recorded", only when something was recorded; with its hover text.
    std::optional<std::string> recordedText() const;
    std::string recordedHoverText() const;

    Ranking ranking(std::string_view title, const std::vector<AttentionSummary::Entry>& entries, bool isWebsite,
                    std::string_view empty) const;
    Ranking appRanking() const;
    Ranking siteRanking() const;
    std::string coverageNote() const;

    Body body() const;
    std::string emptyMessage() const;
    bool showsCaptureSettings() const { return includesToday; }

    // The empty row's button: the Capture pane, then the settings window raised and the
    // application activated when the window's opener is installed.
    static void openCaptureSettings(Navigator& navigator);
};

}  // namespace morrowlake
