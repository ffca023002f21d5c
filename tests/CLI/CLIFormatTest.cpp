#include "CLI/CLIFormat.hpp"

#include <gtest/gtest.h>

#include "Core/Days/DayStore.hpp"
#include "Core/Events/Event.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using testing::ScopedTimeZone;

// 2026-03-04 09:05:07 in Berlin (UTC+1).
constexpr int64_t morning = 1772611507;

Event event(EventKind kind, std::string source, std::optional<std::string> key, std::optional<std::string> payload,
            std::optional<int64_t> samples = std::nullopt) {
    Event e;
    e.ts = morning;
    e.kind = kind;
    e.source = std::move(source);
    e.key = std::move(key);
    e.payload = std::move(payload);
    e.samples = samples;
    return e;
}

std::string repeated(const std::string& piece, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

TEST(CLIFormatTest, TimestampIsLocalWallTime) {
    ScopedTimeZone zone("Europe/Berlin");
    EXPECT_EQ(CLIFormat::timestamp(morning), "2026-03-04 09:05:07");
    EXPECT_EQ(CLIFormat::timestamp(0), "1970-01-01 01:00:00");
}

TEST(CLIFormatTest, BytesStepThroughTheUnits) {
    const std::pair<int64_t, const char*> cases[] = {
        {-5, "0 B"},
        {0, "0 B"},
        {1, "1 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1572864, "1.5 MB"},
        {1073741824, "1.0 GB"},
        {1099511627776, "1024.0 GB"},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(CLIFormat::bytes(count), text) << count;
}

TEST(CLIFormatTest, PaddingAndCuttingCountPerceivedCharacters) {
    // "é" as e and a combining accent, a wide ideograph and a flag each count one.
    const std::string combining = "e\xCC\x81";
    const std::string wide = "\xE6\x97\xA5";
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    EXPECT_EQ(CLIFormat::padded("ab", 4), "ab  ");
    EXPECT_EQ(CLIFormat::padded("abcd", 4), "abcd ");
    EXPECT_EQ(CLIFormat::padded("abcdef", 4), "abcdef ");
    EXPECT_EQ(CLIFormat::padded(combining + wide + flag, 5), combining + wide + flag + "  ");
    EXPECT_EQ(CLIFormat::cut(repeated(combining, 5), 5, 4), repeated(combining, 5));
    EXPECT_EQ(CLIFormat::cut(repeated(combining, 6), 5, 4), repeated(combining, 4) + "…");
    EXPECT_EQ(CLIFormat::cut(repeated(flag, 3), 2, 1), flag + "…");
}

TEST(CLIFormatTest, EventLines) {
    ScopedTimeZone zone("Europe/Berlin");
    const std::string stamp = "2026-03-04 09:05:07  ";
    const std::string wide = "\xE6\x97\xA5";  // one character, three bytes
    struct Case {
        const char* name;
        Event event;
        std::string line;
    };
    const Case cases[] = {
        {"window key with separators and a repeat mark",
         event(EventKind::window, "window", "com.apple.Safari\x1f" "Docs\x1fpage", "{}", 2),
         stamp + "window  window                  com.apple.Safari · Docs · page  ×2"},
        {"one sample shows no mark", event(EventKind::window, "window", "a", std::nullopt, 1),
         stamp + "window  window                  a"},
        {"neither key nor payload", event(EventKind::session, "session", std::nullopt, std::nullopt),
         stamp + "session session                 "},
        {"payload when the key is absent", event(EventKind::wifi, "wifi", std::nullopt, "{\"state\":\"connected\"}"),
         stamp + "wifi    wifi                    {\"state\":\"connected\"}"},
        {"payload when the key is empty", event(EventKind::prompt, "claude", "", "{\"session_id\":\"s\"}"),
         stamp + "prompt  claude                  {\"session_id\":\"s\"}"},
        {"line feeds become spaces", event(EventKind::file, "file", "a\nb", std::nullopt),
         stamp + "file    file                    a b"},
        {"a 22-character source stays whole", event(EventKind::file, repeated("s", 22), "k", std::nullopt),
         stamp + "file    " + repeated("s", 22) + "  k"},
        {"a longer source is cut to 21 and an ellipsis", event(EventKind::file, repeated("s", 23), "k", std::nullopt),
         stamp + "file    " + repeated("s", 21) + "…  k"},
        {"a 70-character text stays whole", event(EventKind::file, "file", repeated("x", 70), std::nullopt),
         stamp + "file    file                    " + repeated("x", 70)},
        {"a 71-character text is cut to 69", event(EventKind::file, "file", repeated("x", 71), std::nullopt),
         stamp + "file    file                    " + repeated("x", 69) + "…"},
        {"wide characters count one each", event(EventKind::file, wide + wide, repeated(wide, 71), std::nullopt),
         stamp + "file    " + wide + wide + repeated(" ", 22) + repeated(wide, 69) + "…"},
    };
    for (const Case& c : cases) EXPECT_EQ(CLIFormat::line(c.event), c.line) << c.name;
}

TEST(CLIFormatTest, DayRecordLines) {
    DayRecord bare;
    bare.date = "2026-03-04";
    EXPECT_EQ(CLIFormat::line(bare), "2026-03-04  pending  —        —                   ");

    DayRecord full = bare;
    full.status = DayStatus::done;
    full.activeMinutes = 312;
    full.model = "claude-sonnet";
    full.dayNote = "Shipped\nthe parser";
    EXPECT_EQ(CLIFormat::line(full), "2026-03-04  done     312 min  claude-sonnet       Shipped the parser");

    DayRecord long_ = bare;
    long_.status = DayStatus::failed;
    long_.activeMinutes = 123456;
    long_.model = repeated("m", 20);
    long_.dayNote = repeated("n", 61);
    EXPECT_EQ(CLIFormat::line(long_),
              "2026-03-04  failed   123456 min " + repeated("m", 20) + " " + repeated("n", 59) + "…");
    long_.dayNote = repeated("n", 60);
    EXPECT_EQ(CLIFormat::line(long_), "2026-03-04  failed   123456 min " + repeated("m", 20) + " " + repeated("n", 60));
}

TEST(CLIFormatTest, PrintableTextCannotDriveTheTerminal) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain · text — ok…", "plain · text — ok…"},
        {"two\nlines", "two\nlines"},
        {"\x1b]0;title\x07", "\uFFFD]0;title\uFFFD"},
        {"tab\there\r", "tab\uFFFDhere\uFFFD"},
        {std::string("nul\0byte", 8), "nul\uFFFDbyte"},
        {"del\x7f", "del\uFFFD"},
        {"c1 \u009b31m and \u0085", "c1 \uFFFD31m and \uFFFD"},
        {"\u00a0\u00b7\u00ff", "\u00a0\u00b7\u00ff"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(CLIFormat::printable(text), expected) << text;
}

}  // namespace
}  // namespace morrowlake
