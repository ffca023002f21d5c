#include "Core/Presentation/AccessConfirmation.hpp"

#include <functional>

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

ExternalAccessSettings on(std::function<void(ExternalAccessSettings&)> change = {}) {
    ExternalAccessSettings settings;
    settings.enabled = true;
    if (change) change(settings);
    return settings;
}

TEST(AccessConfirmationTest, ReasonCases) {
    const std::string first = "let other tools read your activity history";
    const std::string wider = "let connected tools read more of your activity history";
    const std::string http = "open its local API to other programs on this computer";
    const ExternalAccessSettings off;
    struct Case {
        const char* name;
        ExternalAccessSettings from, to;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"turning on", off, on(), first},
        {"turning on with HTTP", off, on([](auto& s) { s.httpEnabled = true; }), first},
        {"turning off", on(), off, std::nullopt},
        {"staying off with HTTP", off, [] { ExternalAccessSettings s; s.httpEnabled = true; return s; }(), std::nullopt},
        {"widening places", on([](auto& s) { s.places = false; }), on(), wider},
        {"widening digests", on([](auto& s) { s.digests = false; }), on(), wider},
        {"widening stats", on([](auto& s) { s.stats = false; }), on(), wider},
        {"widening raw events", on([](auto& s) { s.rawEvents = false; }), on(), wider},
        {"scope and HTTP", on([](auto& s) { s.stats = false; }), on([](auto& s) { s.httpEnabled = true; }), wider},
        {"HTTP only", on(), on([](auto& s) { s.httpEnabled = true; }), http},
        {"narrowing a scope", on(), on([](auto& s) { s.places = false; }), std::nullopt},
        {"HTTP off", on([](auto& s) { s.httpEnabled = true; }), on(), std::nullopt},
        {"port only", on([](auto& s) { s.httpEnabled = true; }),
         on([](auto& s) { s.httpEnabled = true; s.httpPort = 50000; }), std::nullopt},
        {"unchanged", on(), on(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AccessConfirmation::reason(c.from, c.to), c.reason) << c.name;
}

TEST(AccessConfirmationTest, UnavailableNamesPolkit) {
    EXPECT_EQ(AccessConfirmation::unavailable,
              "Agent access stays off: turning it on asks for your login password, and no polkit authentication "
              "agent could ask for it. Start your desktop's authentication agent and try again.");
}

TEST(AccessConfirmationTest, UnavailableSaysWhatStaysOff) {
    const auto on = [](auto change) {
        ExternalAccessSettings s;
        s.enabled = true;
        change(s);
        return s;
    };
    const ExternalAccessSettings off;
    const ExternalAccessSettings all = on([](auto&) {});
    const std::string tail =
        " asks for your login password, and no polkit authentication agent could ask for it. Start your desktop's "
        "authentication agent and try again.";
    struct Case {
        const char* name;
        ExternalAccessSettings from, to;
        std::string text;
    };
    const Case cases[] = {
        {"turning access on", off, all, AccessConfirmation::unavailable},
        {"widening a scope", on([](auto& s) { s.stats = false; }), all,
         "The scope stays off: letting connected tools read more" + tail},
        {"serving on 127.0.0.1 with access on", all, on([](auto& s) { s.httpEnabled = true; }),
         "Serving on 127.0.0.1 stays off: opening the local API to other programs" + tail},
    };
    for (const Case& c : cases) EXPECT_EQ(AccessConfirmation::unavailableFor(c.from, c.to), c.text) << c.name;
}

TEST(AccessConfirmationTest, SwitchWordings) {
    const AccessSwitchWording offWording{ExternalAccessSettings{}};
    EXPECT_EQ(offWording.title, "Agent access");
    EXPECT_EQ(offWording.promptTitle, std::nullopt);
    EXPECT_EQ(offWording.caption, std::nullopt);
    EXPECT_EQ(offWording.detail,
              "Off. Turn on to let AI agents and other tools you connect read Morrowlake\u2019s data. They can never "
              "change it. Choose what they read in Settings \u203a Access.");

    const AccessSwitchWording onWording{on([](auto& s) { s.places = s.digests = s.stats = false; })};
    EXPECT_EQ(onWording.title, "Agent access");
    EXPECT_EQ(onWording.promptTitle, "Copy agent prompt");
    EXPECT_EQ(onWording.caption, "Connected tools may send it off your computer");
    EXPECT_EQ(onWording.detail,
              "On, read-only. Whatever you connect may send this data off your computer. Choose what they read in "
              "Settings \u203a Access.");

    const AccessSwitchWording empty{on([](auto& s) { s.places = s.digests = s.stats = s.rawEvents = false; })};
    EXPECT_EQ(empty.title, "Agent access");
    EXPECT_EQ(empty.promptTitle, "Copy agent prompt");
    EXPECT_EQ(empty.caption, "Every scope is off; tools see nothing");
    EXPECT_EQ(empty.detail, "On, but every scope in Settings \u203a Access is off, so a connected tool sees nothing.");

    EXPECT_EQ(AccessSwitchWording::copiedTitle, "Copied");
    EXPECT_EQ(AccessSwitchWording::promptHelp,
              "Copies a prompt to paste into your AI agent. It tells the agent how to connect to Morrowlake.");
    EXPECT_EQ(AccessSwitchWording{ExternalAccessSettings{}}, offWording);
    EXPECT_NE(empty, onWording);
}

}  // namespace
}  // namespace morrowlake
