#include "Core/Events/Event.hpp"
#include "Core/Events/FilePayload.hpp"
#include "Core/Events/PromptPayload.hpp"
#include "Core/Events/SessionPayload.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Events/WindowPayload.hpp"

#include <gtest/gtest.h>

using namespace morrowlake;

namespace {

Event withPayload(std::optional<std::string> payload) {
    Event event;
    event.kind = EventKind::window;
    event.payload = std::move(payload);
    return event;
}

}  // namespace

TEST(EventTest, DecodePayloadGivesNoneForAnythingButTheRightShape) {
    struct Case {
        std::optional<std::string> text;
        bool decodes;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {"", false},
        {"null", false},
        {"[]", false},
        {"{\"app\":\"Mail\"", false},
        {R"({"app":"Mail"})", false},                         // title missing
        {R"({"app":"Mail","title":7})", false},               // wrong type
        {R"({"app":"Mail","title":"","hidden":"secret"})", false},  // unknown reason
        {R"({"app":"Mail","title":"","hidden":"site"})", true},
        {R"({"app":"Mail","title":"Inbox","document":null})", true},
        {R"({"app":"Mail","title":"Inbox","extra":1})", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withPayload(c.text).decodePayload<WindowPayload>().has_value(), c.decodes)
            << c.text.value_or("<none>");
    }
    auto decoded = withPayload(R"({"app":"Mail","title":"","hidden":"site"})").decodePayload<WindowPayload>();
    EXPECT_EQ(decoded->hidden, HiddenReason::site);
}

TEST(EventTest, PayloadsRoundTripThroughTheEncoder) {
    WindowPayload window("Safari", "Docs", std::string("/tmp/a"), std::nullopt, HiddenReason::privateBrowsing);
    std::string text = Trim::payloadJSON(window);
    EXPECT_EQ(text, R"({"app":"Safari","document":"/tmp/a","hidden":"private","title":"Docs"})");
    EXPECT_EQ(withPayload(text).decodePayload<WindowPayload>(), window);

    EXPECT_EQ(Trim::payloadJSON(PromptPayload{}), "{}");
    EXPECT_EQ(withPayload("{}").decodePayload<PromptPayload>(), PromptPayload{});
    EXPECT_EQ(Trim::payloadJSON(PromptPayload{"s-1"}), R"({"session_id":"s-1"})");

    EXPECT_EQ(Trim::payloadJSON(FilePayload{"/a/b", true}), R"({"noisy":true,"root":"/a/b"})");
    EXPECT_FALSE(withPayload(R"({"root":"/a"})").decodePayload<FilePayload>().has_value());

    EXPECT_EQ(Trim::payloadJSON(SessionPayload{"unclean_exit"}), R"({"reason":"unclean_exit"})");
    EXPECT_FALSE(withPayload(R"({"reason":3})").decodePayload<SessionPayload>().has_value());
}

TEST(EventTest, WindowPayloadCutsItsTextsButNotTheApp) {
    std::string longText(250, 'x');
    WindowPayload payload(longText, longText, longText, longText, std::nullopt);
    EXPECT_EQ(payload.app.size(), 250u);
    EXPECT_EQ(payload.title.size(), 200u);
    EXPECT_EQ(payload.document->size(), 200u);
    EXPECT_EQ(payload.url->size(), 200u);
    EXPECT_NE(payload, WindowPayload("x", "y", std::nullopt, std::nullopt, HiddenReason::app));
}
