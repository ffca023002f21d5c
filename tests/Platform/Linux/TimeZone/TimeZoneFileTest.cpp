#include "Platform/Linux/TimeZone/TimeZoneFile.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake::platform::timezone {
namespace {

using morrowlake::testing::ScopedEnvironment;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

// Writes TZif bytes by hand so the reader is checked against the format, not against itself.
struct Fixture {
    struct Type {
        int32_t offset;
        bool isDST;
        std::string abbreviation;
    };
    std::vector<int64_t> transitions;
    std::vector<uint8_t> indices;
    std::vector<Type> types;
    std::string footer;

    static void u32(std::string& out, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
    }
    static void i64(std::string& out, int64_t value) {
        u32(out, static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
        u32(out, static_cast<uint32_t>(static_cast<uint64_t>(value)));
    }

    std::string block(char version, bool wide, uint32_t leaps) const {
        std::string chars;
        std::vector<uint8_t> at;
        for (const Type& type : types) {
            at.push_back(static_cast<uint8_t>(chars.size()));
            chars += type.abbreviation + '\0';
        }
        std::string out = "TZif";
        out += version;
        out += std::string(15, '\0');
        u32(out, static_cast<uint32_t>(types.size()));  // isutcnt
        u32(out, static_cast<uint32_t>(types.size()));  // isstdcnt
        u32(out, leaps);
        u32(out, static_cast<uint32_t>(transitions.size()));
        u32(out, static_cast<uint32_t>(types.size()));
        u32(out, static_cast<uint32_t>(chars.size()));
        for (int64_t t : transitions) {
            if (wide) {
                i64(out, t);
            } else {
                u32(out, static_cast<uint32_t>(static_cast<int32_t>(t)));
            }
        }
        for (uint8_t index : indices) out += static_cast<char>(index);
        for (size_t i = 0; i < types.size(); ++i) {
            u32(out, static_cast<uint32_t>(types[i].offset));
            out += static_cast<char>(types[i].isDST ? 1 : 0);
            out += static_cast<char>(at[i]);
        }
        out += chars;
        for (uint32_t i = 0; i < leaps; ++i) {
            if (wide) {
                i64(out, 78796800 + i);
            } else {
                u32(out, 78796800 + i);
            }
            u32(out, i + 1);
        }
        out += std::string(types.size(), '\0');  // standard/wall indicators
        out += std::string(types.size(), '\0');  // UT/local indicators
        return out;
    }

    std::string version1() const { return block('\0', false, 0); }

    // A version 2 file whose 32-bit block is empty of transitions, as zic writes with -b slim,
    // so only the 64-bit data can give the answer.
    std::string version2(uint32_t leaps = 0) const {
        Fixture legacy;
        legacy.types = {{0, false, "LMT"}};
        return legacy.block('2', false, 0) + block('2', true, leaps) + "\n" + footer + "\n";
    }
};

constexpr int64_t winter2026 = 1'767'225'600 + 60 * 86400;  // 2 March 2026
constexpr int64_t summer2026 = 1'782'864'000;                // 1 July 2026

Fixture berlinLike() {
    Fixture fixture;
    fixture.types = {{3208, false, "LMT"}, {3600, false, "CET"}, {7200, true, "CEST"}};
    // 29 March 2026 01:00 UTC and 25 October 2026 01:00 UTC.
    fixture.transitions = {-2422054408, 1'774'746'000, 1'792'890'000};
    fixture.indices = {1, 2, 1};
    fixture.footer = "CET-1CEST,M3.5.0,M10.5.0/3";
    return fixture;
}

TEST(TimeZoneFileTest, VersionOneFile) {
    Fixture fixture = berlinLike();
    fixture.transitions[0] = -2'147'483'000;  // fits 32 bits
    const auto file = TimeZoneFile::parse(fixture.version1());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->version, 1);
    EXPECT_FALSE(file->rule);
    EXPECT_EQ(file->typeAt(-2'147'483'600).abbreviation, "LMT");  // before the first transition: type 0
    EXPECT_EQ(file->typeAt(winter2026).abbreviation, "CET");
    EXPECT_EQ(file->typeAt(summer2026).abbreviation, "CEST");
    EXPECT_EQ(file->typeAt(summer2026).utOffset, 7200);
    EXPECT_TRUE(file->typeAt(summer2026).isDST);
    EXPECT_EQ(file->typeAt(1'792'890'000).abbreviation, "CET");  // at the transition itself
    EXPECT_EQ(file->typeAt(1'792'889'999).abbreviation, "CEST");
    // With no rule the last transition's type holds ever after.
    EXPECT_EQ(file->typeAt(summer2026 + 5 * 365 * 86400).abbreviation, "CET");
}

TEST(TimeZoneFileTest, VersionTwoReadsSixtyFourBitDataAndTheFooter) {
    const Fixture fixture = berlinLike();  // the first transition needs 64 bits
    const auto file = TimeZoneFile::parse(fixture.version2(/*leaps=*/2));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->version, 2);
    ASSERT_EQ(file->transitions.size(), 3u);
    EXPECT_EQ(file->transitions[0], -2422054408);
    EXPECT_EQ(file->typeAt(-2422054409).abbreviation, "LMT");
    EXPECT_EQ(file->typeAt(winter2026).abbreviation, "CET");
    EXPECT_EQ(file->typeAt(summer2026).abbreviation, "CEST");
    // After the last transition the footer's rule decides, summer and winter of later years.
    ASSERT_TRUE(file->rule);
    EXPECT_EQ(file->typeAt(1'814'400'000).abbreviation, "CEST");  // 30 June 2027
    EXPECT_EQ(file->typeAt(1'798'761'600).abbreviation, "CET");   // 1 January 2027
    // 28 March 2027: summer time from 01:00 UTC; 31 October 2027: winter from 01:00 UTC.
    EXPECT_EQ(file->typeAt(1'806'195'599).abbreviation, "CET");
    EXPECT_EQ(file->typeAt(1'806'195'600).abbreviation, "CEST");
    EXPECT_EQ(file->typeAt(1'824'944'399).abbreviation, "CEST");
    EXPECT_EQ(file->typeAt(1'824'944'400).abbreviation, "CET");
}

TEST(TimeZoneFileTest, NumericAbbreviationsAndAFileWithoutTransitions) {
    Fixture fixture;
    fixture.types = {{14400, false, "+04"}};
    fixture.footer = "<+04>-4";
    const auto file = TimeZoneFile::parse(fixture.version2());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->typeAt(summer2026).abbreviation, "+04");
    EXPECT_EQ(file->typeAt(summer2026).utOffset, 14400);
}

TEST(TimeZoneFileTest, DamagedFilesAreRefused) {
    const std::string good = berlinLike().version2();
    ASSERT_TRUE(TimeZoneFile::parse(good));
    EXPECT_FALSE(TimeZoneFile::parse(""));
    EXPECT_FALSE(TimeZoneFile::parse("TZif"));
    EXPECT_FALSE(TimeZoneFile::parse("NotTZif" + good.substr(7)));
    // Cut anywhere before the footer closes: never a partial answer.
    for (size_t length : {size_t{44}, size_t{60}, good.size() / 2, good.size() - 30, good.size() - 1}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(TimeZoneFile::parse(good.substr(0, length)));
    }
    Fixture badIndex = berlinLike();
    badIndex.indices[1] = 7;
    EXPECT_FALSE(TimeZoneFile::parse(badIndex.version2()));
    Fixture unordered = berlinLike();
    std::swap(unordered.transitions[1], unordered.transitions[2]);
    EXPECT_FALSE(TimeZoneFile::parse(unordered.version2()));
    Fixture noTypes;
    EXPECT_FALSE(TimeZoneFile::parse(noTypes.version1()));
}

TEST(TimeZoneFileTest, PosixRules) {
    struct Case {
        const char* text;
        int64_t at;
        const char* abbreviation;
        int32_t offset;
    };
    const std::vector<Case> cases = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", summer2026, "CEST", 7200},
        {"CET-1CEST,M3.5.0,M10.5.0/3", winter2026, "CET", 3600},
        {"EST5EDT,M3.2.0,M11.1.0", summer2026, "EDT", -14400},
        {"EST5EDT", summer2026, "EDT", -14400},  // the default rule
        {"EST5EDT", winter2026 - 40 * 86400, "EST", -18000},
        // Southern hemisphere: summer time spans the new year.
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", summer2026, "AEST", 36000},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1'767'225'600, "AEDT", 39600},
        {"<-03>3", summer2026, "-03", -10800},
        {"IST-1GMT0,M10.5.0,M3.5.0/1", summer2026, "IST", 3600},  // negative daylight saving
        {"IST-1GMT0,M10.5.0,M3.5.0/1", winter2026 - 60 * 86400, "GMT", 0},
        {"XXX3YYY,J60/2,300", summer2026, "YYY", -7200},
        {"<+0530>-5:30", summer2026, "+0530", 19800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto rule = PosixRule::parse(c.text);
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->typeAt(c.at).abbreviation, c.abbreviation);
        EXPECT_EQ(rule->typeAt(c.at).utOffset, c.offset);
    }
    for (const char* bad : {"", "C1", "CET", "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.5.0", "<+04-4", "CET-1x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(PosixRule::parse(bad));
    }
}

TEST(TimeZoneFileTest, LoadsFromTheZoneDirectory) {
    TemporaryDirectory directory;
    std::filesystem::create_directories(directory / "Europe");
    writeFile(directory / "Europe/Berlin", berlinLike().version2());
    writeFile(directory / "Broken", berlinLike().version2().substr(0, 100));
    std::filesystem::create_directories(directory / "Folder");
    ASSERT_EQ(::mkfifo((directory / "Pipe").c_str(), 0600), 0);

    EXPECT_EQ(abbreviation("Europe/Berlin", winter2026, directory.path()), "CET");
    EXPECT_EQ(abbreviation("Europe/Berlin", summer2026, directory.path()), "CEST");
    EXPECT_FALSE(abbreviation("Europe/Paris", summer2026, directory.path()));  // missing
    EXPECT_FALSE(abbreviation("Broken", summer2026, directory.path()));       // truncated
    EXPECT_FALSE(abbreviation("Folder", summer2026, directory.path()));
    EXPECT_FALSE(abbreviation("Pipe", summer2026, directory.path()));         // not regular, never blocks
    writeFile(directory / "Huge", std::string(maximumFileSize + 1, 'x'));
    EXPECT_FALSE(load("Huge", directory.path()));

    ScopedEnvironment tzdir("TZDIR", directory.path().c_str());
    EXPECT_EQ(zoneDirectory(), directory.path());
    EXPECT_EQ(abbreviation("Europe/Berlin", summer2026), "CEST");
}

TEST(TimeZoneFileTest, DefaultDirectoryWithoutTZDIR) {
    ScopedEnvironment tzdir("TZDIR", nullptr);
    EXPECT_EQ(zoneDirectory(), std::filesystem::path(defaultDirectory));
    ScopedEnvironment empty("TZDIR", "");
    EXPECT_EQ(zoneDirectory(), std::filesystem::path(defaultDirectory));
}

TEST(TimeZoneFileTest, IdentifiersCannotLeaveTheDirectory) {
    for (const char* safe : {"UTC", "Europe/Berlin", "America/Argentina/Buenos_Aires", "Etc/GMT+1", "Etc/GMT-14"}) {
        EXPECT_TRUE(isSafeIdentifier(safe)) << safe;
    }
    for (const char* unsafe : {"", "/etc/passwd", "../etc/passwd", "Europe/../../etc", "Europe//Berlin", "Europe/",
                               "./UTC", "Euro pe", "Europe\\Berlin", "UTC\n"}) {
        EXPECT_FALSE(isSafeIdentifier(unsafe)) << unsafe;
    }
    TemporaryDirectory directory;
    std::filesystem::create_directories(directory / "zones");
    writeFile(directory / "Secret", berlinLike().version2());
    EXPECT_FALSE(load("../Secret", directory / "zones"));
}

}  // namespace
}  // namespace morrowlake::platform::timezone
