#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Core/Events/Event.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

struct CaptureExclusions;

// One import batch of an agent reader: prompt events, work-interval actions and the
// reader's checkpoints, committed together.
struct AgentImport {
    struct Action {
        struct Begin {
            std::string tool;
            std::optional<std::string> workdir;
            std::optional<std::string> sessionID;
            Instant at{};
            bool countsPrompt = false;
            friend bool operator==(const Begin&, const Begin&) = default;
        };
        struct Touch {
            std::string tool;
            std::optional<std::string> sessionID;
            Instant at{};
            std::optional<std::string> workdir;
            friend bool operator==(const Touch&, const Touch&) = default;
        };
        struct End {
            std::string tool;
            std::optional<std::string> sessionID;
            Instant at{};
            friend bool operator==(const End&, const End&) = default;
        };

        std::variant<Begin, Touch, End> value;

        static Action begin(std::string tool, std::optional<std::string> workdir, std::optional<std::string> sessionID,
                            Instant at, bool countsPrompt) {
            return Action{Begin{std::move(tool), std::move(workdir), std::move(sessionID), at, countsPrompt}};
        }
        static Action touch(std::string tool, std::optional<std::string> sessionID, Instant at,
                            std::optional<std::string> workdir) {
            return Action{Touch{std::move(tool), std::move(sessionID), at, std::move(workdir)}};
        }
        static Action end(std::string tool, std::optional<std::string> sessionID, Instant at) {
            return Action{End{std::move(tool), std::move(sessionID), at}};
        }

        // The time of whichever case this is.
        Instant at() const {
            return std::visit([](const auto& action) { return action.at; }, value);
        }

        friend bool operator==(const Action&, const Action&) = default;
    };

    std::vector<Event> prompts;
    std::vector<Action> actions;
    std::map<std::string, std::string> checkpoints;

    // A copy without the prompts whose ts, and the actions whose time floored to a
    // second, lies in one of the windows; order and checkpoints kept.
    AgentImport excluding(const CaptureExclusions& exclusions) const;

    // A prompt event made of the time, folder, session and source only, never the prompt's
    // text. Throws PayloadEncodingError when the payload cannot be encoded.
    static Event prompt(std::string_view source, const std::optional<std::string>& cwd,
                        const std::optional<std::string>& sessionID, Instant at);

    friend bool operator==(const AgentImport&, const AgentImport&) = default;
};

}  // namespace morrowlake
