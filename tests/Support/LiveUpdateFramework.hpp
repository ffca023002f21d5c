#pragma once

// An update framework that starts: it reports the last check and feed a test sets, and writes
// down each call and each read of the last check.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Updates/UpdateFramework.hpp"

namespace morrowlake::testing {

struct LiveUpdateFramework final : UpdateFramework {
    struct State {
        std::optional<Instant> last;
        std::optional<std::string> feed;
        std::vector<std::string> calls;
        int lastCheckReads = 0;
    };
    explicit LiveUpdateFramework(std::shared_ptr<State> state) : state(std::move(state)) {}
    void setAutomaticallyChecksForUpdates(bool value) override { state->calls.push_back(value ? "checks on" : "checks off"); }
    void setAutomaticallyDownloadsUpdates(bool value) override {
        state->calls.push_back(value ? "downloads on" : "downloads off");
    }
    void startUpdater() override {}
    void checkForUpdates() override { state->calls.push_back("check"); }
    std::optional<Instant> lastUpdateCheckDate() const override {
        ++state->lastCheckReads;
        return state->last;
    }
    bool canCheckForUpdates() const override { return true; }
    std::optional<std::string> feedURL() const override { return state->feed; }
    std::shared_ptr<State> state;
};

}  // namespace morrowlake::testing
