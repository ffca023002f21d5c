#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morrowlake {

// The Access pane's rules that need no widget: the server's status line, the port the field
// commits, the curl example and the token row's text.
struct AccessSettingsPaneRules {
    AccessSettingsPaneRules() = delete;

    static constexpr int minimumPort = 1024;
    static constexpr int maximumPort = 65535;

    // "off", "listening on 127.0.0.1:" and the bound port, "starting…" or "could not start".
    static std::string httpStatus(bool httpEnabled, std::optional<int> boundPort, bool isHTTPRunning, bool isStarting);
    // Into 1024...65535.
    static int clampedPort(int64_t port);
    // What a committed port field stores: its integer clamped, or none when the text is not an
    // integer (the field then shows the stored port again).
    static std::optional<int> committedPort(std::string_view text);
    // Three lines that read the statistics route on the configured port; never the token.
    static std::string curlExample(int port);
    // The token as the row shows it: the masked (or revealed) token, else "none yet".
    static std::string tokenText(const std::optional<std::string>& maskedToken);
    // "The newest 500 reads are kept, and go with “Erase everything”."
    static std::string keptReadsFootnote();
};

}  // namespace morrowlake
