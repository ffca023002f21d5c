#include "Core/Diagnostics/DiagnosticReport.hpp"
#include "Support/TestTime.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace morrowlake {
namespace {

using namespace std::chrono;



// 2025-03-04 09:15:00 in Berlin (UTC+01:00).
const Instant march4 = at(1741076100);

TEST(DiagnosticReportTest, PreambleNamesTheLocalTimeAndOffset) {
    std::vector<std::string> lines = DiagnosticReport::preamble(march4, berlin);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Morrowlake diagnostic report");
    EXPECT_EQ(lines[1], "Created 2025-03-04 09:15 (UTC+01:00) on this computer. It has not been sent anywhere.");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[5], "with a placeholder such as \u2039path\u203A. Read it before you send it; delete anything you");
    EXPECT_EQ(lines[6], "would rather keep to yourself.");
    // Summer time shows its own offset; a zone west of UTC uses the minus sign.
    EXPECT_NE(DiagnosticReport::preamble(at(1751620500), berlin)[1].find("(UTC+02:00)"), std::string::npos);
    EXPECT_NE(DiagnosticReport::preamble(march4, Calendar::inTimeZone("America/St_Johns"))[1].find("(UTC\u221203:30)"),
              std::string::npos);
}

TEST(DiagnosticReportTest, RendersSectionsRowsAndLines) {
    std::string preamble;
    for (const std::string& line : DiagnosticReport::preamble(march4, berlin)) preamble += line + "\n";
    EXPECT_EQ(DiagnosticReport::render({}, march4, berlin), preamble);

    std::vector<DiagnosticReport::Section> sections = {
        {"Empty", {}, {}},
        {"Größe",
         {{"Version", "1.2 (45)"},
          {"abc", "x"},
          {"exactly18characters", "v"},  // 19 characters
          {"eighteen-character", "v"},   // 18
          {"a label of 25 characters.", "v"},
          {"Empty value", ""},
          {"Ünïcödé", "u"}},
         {"free line", ""}},
    };
    std::string expected = preamble +
                           "\nEMPTY\n"
                           "\nGRÖSSE\n"
                           "  Version            1.2 (45)\n"
                           "  abc                x\n"
                           "  exactly18characters v\n"
                           "  eighteen-character v\n"
                           "  a label of 25 characters. v\n"
                           "  Empty value        \n"
                           "  Ünïcödé            u\n"
                           "  free line\n"
                           "\n";
    EXPECT_EQ(DiagnosticReport::render(sections, march4, berlin), expected);
}

TEST(DiagnosticReportTest, FileNameIsTheLocalMinute) {
    DiagnosticReport report{at(1741075500), {}, ""};  // 09:05 Berlin
    EXPECT_EQ(report.fileName(berlin), "Morrowlake diagnostic report 2025-03-04 0905.txt");
}

TEST(DiagnosticReportTest, FormatsBytesCountsAgesDurationsAndOffsets) {
    struct Case {
        std::string actual;
        std::string expected;
    };
    Instant now = at(1'000'000'000);
    std::vector<Case> cases = {
        {DiagnosticFormat::bytes(999), "999 bytes"},
        {DiagnosticFormat::bytes(1), "1 bytes"},
        {DiagnosticFormat::bytes(-5), "-5 bytes"},
        {DiagnosticFormat::bytes(1000), "1.0 KB"},
        {DiagnosticFormat::bytes(1'500'000), "1.5 MB"},
        {DiagnosticFormat::bytes(999'950), "1000.0 KB"},
        {DiagnosticFormat::bytes(23'400'000'000), "23.4 GB"},
        {DiagnosticFormat::bytes(2'000'000'000'000'000), "2000.0 TB"},
        {DiagnosticFormat::count(1234), "1,234"},
        {DiagnosticFormat::count(-5000), "-5,000"},
        {DiagnosticFormat::count(999), "999"},
        {DiagnosticFormat::count(1'234'567), "1,234,567"},
        {DiagnosticFormat::count(INT64_MIN), "-9,223,372,036,854,775,808"},
        {DiagnosticFormat::age(std::nullopt, now), "never"},
        {DiagnosticFormat::age(1'000'000'010, now), "just now"},
        {DiagnosticFormat::age(1'000'000'000, now), "just now"},
        {DiagnosticFormat::age(1'000'000'000 - 59, now), "59 s ago"},
        {DiagnosticFormat::age(1'000'000'000 - 60, now), "1 min ago"},
        {DiagnosticFormat::age(1'000'000'000 - 3600, now), "1 h ago"},
        {DiagnosticFormat::age(1'000'000'000 - 172'799, now), "47 h ago"},
        {DiagnosticFormat::age(1'000'000'000 - 172'800, now), "2 d ago"},
        {DiagnosticFormat::age(INT64_MIN, now), "106751991178874 d ago"},
        {DiagnosticFormat::duration(59.9), "0 min"},
        {DiagnosticFormat::duration(3600), "1 h 0 min"},
        {DiagnosticFormat::duration(172'799), "47 h 59 min"},
        {DiagnosticFormat::duration(172'800), "2 d 0 h"},
        {DiagnosticFormat::duration(-120), "-2 min"},
        {DiagnosticFormat::duration(11'520), "3 h 12 min"},
        {DiagnosticFormat::utcOffset(0), "UTC+00:00"},
        {DiagnosticFormat::utcOffset(-12'600), "UTC\u221203:30"},
        {DiagnosticFormat::utcOffset(3630), "UTC+01:00"},
        {DiagnosticFormat::utcOffset(20'700), "UTC+05:45"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(DiagnosticReportTest, NumbersIgnoreADecimalCommaLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale here";
    EXPECT_EQ(DiagnosticFormat::bytes(1500), "1.5 KB");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace morrowlake
