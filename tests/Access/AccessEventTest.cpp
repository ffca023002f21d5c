#include "Access/AccessEvent.hpp"

#include <gtest/gtest.h>

#include "Access/AccessJSON.hpp"
#include "Support/EventRow.hpp"

namespace morrowlake {
namespace {

using testing::eventRow;

Event row(std::optional<int64_t> id, EventKind kind, std::string source, std::optional<std::string> key,
          std::optional<std::string> payload, std::optional<int64_t> lastTs = std::nullopt,
          std::optional<int64_t> samples = std::nullopt) {
    Event event = eventRow(id, kind, std::move(source), 1000, lastTs, std::move(payload));
    event.key = std::move(key);
    event.samples = samples;
    return event;
}

struct MakeCase {
    const char* name;
    Event event;
    const char* json;  // nullptr: no record
};

TEST(AccessEventTest, MakeFillsThePayloadFieldsOfEachKind) {
    const MakeCase cases[] = {
        {"session", row(1, EventKind::session, "presence", std::nullopt, R"({"reason":"idle"})"),
         R"({"id":1,"kind":"session","reason":"idle","source":"presence","ts":1000})"},
        {"session without payload", row(2, EventKind::session, "presence", std::nullopt, std::nullopt),
         R"({"id":2,"kind":"session","source":"presence","ts":1000})"},
        {"window with web document and address",
         row(3, EventKind::window, "org.mozilla.firefox", "k",
             R"({"app":"Firefox","title":"Docs","document":"HTTPS://u:p@example.com/a/b?token=1#top","url":"https://example.com/x?q=secret"})",
             1060, 4),
         R"({"app":"Firefox","document":"https://example.com/a/b","id":3,"key":"k","kind":"window","last_ts":1060,"samples":4,"source":"org.mozilla.firefox","title":"Docs","ts":1000,"url":"https://example.com/x"})"},
        {"window with a file document, hidden",
         row(4, EventKind::window, "editor", std::nullopt,
             R"({"app":"Editor","title":"","document":"/home/me/notes?.md","hidden":"folder"})"),
         R"({"app":"Editor","document":"/home/me/notes?.md","hidden":"folder","id":4,"kind":"window","source":"editor","title":"","ts":1000})"},
        {"window payload without title", row(5, EventKind::window, "editor", std::nullopt, R"({"app":"Editor"})"),
         R"({"id":5,"kind":"window","source":"editor","ts":1000})"},
        {"window with an unknown hidden reason",
         row(6, EventKind::window, "editor", std::nullopt, R"({"app":"E","title":"t","hidden":"secret"})"),
         R"({"id":6,"kind":"window","source":"editor","ts":1000})"},
        {"file", row(7, EventKind::file, "files", "src", R"({"root":"/home/me/src","noisy":true})", 1900, 12),
         R"({"changes":12,"id":7,"key":"src","kind":"file","last_ts":1900,"noisy":true,"root":"/home/me/src","samples":12,"source":"files","ts":1000})"},
        {"file with a bad payload", row(8, EventKind::file, "files", "src", "{not json", std::nullopt, 3),
         R"({"changes":3,"id":8,"key":"src","kind":"file","samples":3,"source":"files","ts":1000})"},
        {"file without samples", row(9, EventKind::file, "files", std::nullopt, R"({"root":"/r","noisy":false})"),
         R"({"id":9,"kind":"file","noisy":false,"root":"/r","source":"files","ts":1000})"},
        {"prompt", row(10, EventKind::prompt, "claude", "/home/me/src/app", R"({"session_id":"s-1"})"),
         R"({"id":10,"key":"/home/me/src/app","kind":"prompt","session_id":"s-1","source":"claude","ts":1000})"},
        {"prompt without session", row(11, EventKind::prompt, "codex", "/w", R"({})"),
         R"({"id":11,"key":"/w","kind":"prompt","source":"codex","ts":1000})"},
        {"row without id", row(std::nullopt, EventKind::session, "presence", std::nullopt, R"({"reason":"x"})"),
         R"({"id":0,"kind":"session","reason":"x","source":"presence","ts":1000})"},
        {"wifi", row(12, EventKind::wifi, "wifi", "home", R"({"ssid":"home"})"), nullptr},
        {"device", row(13, EventKind::device, "d", std::nullopt, std::nullopt), nullptr},
        {"power", row(14, EventKind::power, "p", std::nullopt, std::nullopt), nullptr},
        {"vpn", row(15, EventKind::vpn, "v", std::nullopt, std::nullopt), nullptr},
    };
    for (const MakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<AccessEvent> record = AccessEvent::make(c.event, ExternalAccessSettings::allOff());
        if (!c.json) {
            EXPECT_FALSE(record);
            continue;
        }
        ASSERT_TRUE(record);
        EXPECT_EQ(AccessJSON::string(*record), c.json);
        // The settings do not change the record.
        ExternalAccessSettings everything;
        everything.enabled = true;
        EXPECT_EQ(AccessEvent::make(c.event, everything), record);
    }
}

}  // namespace
}  // namespace morrowlake
