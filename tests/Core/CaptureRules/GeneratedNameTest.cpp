#include "Core/CaptureRules/GeneratedName.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(GeneratedNameTest, Components) {
    struct Case {
        const char* component;
        bool isLeaf;
        bool generated;
    };
    const Case cases[] = {
        {"123e4567-e89b-12d3-a456-426614174000", false, true},  // identifier form
        {"123E4567-E89B-12D3-A456-426614174000", false, true},
        {"123e4567-e89b-12d3-a456-42661417400", false, false},   // one short
        {"12345", false, true},
        {"1234", false, false},                                   // too short to tell
        {"9f86d081884c7d659a2feaa0c55ad015", false, true},       // a hash
        {"deadbeefdeadbeefdead", false, false},                  // hex letters only
        {"2024-05-01_10-32-07", false, true},                    // a timestamp
        {"v1.2.3", false, false},
        {"tmp-a8f3k2", false, true},
        {"build_20240501", false, true},
        {"task-x9y8", false, true},
        {"build-output", false, false},
        {"temporary", false, false},
        {"src", false, false},
        {"Documents", false, false},
        {"release-2024", false, false},
        {"1714555927.json", true, true},                         // the extension is set aside
        {"12.345678901234567", true, true},                      // a 15-byte "extension" is looked at
        {"12.3456789012", true, false},                          // a short one is not
        {"notes.txt", true, false},
        {"main.c", true, false},
        {"12345.txt", false, false},                             // not the leaf: the dot stays in
        {"abcd.12345", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeneratedName::isGenerated(c.component, c.isLeaf), c.generated) << c.component;
    }
}

TEST(GeneratedNameTest, ByteRangeOfALongerText) {
    const std::string path = "src/123e4567-e89b-12d3-a456-426614174000/data.json";
    EXPECT_TRUE(GeneratedName::isGenerated(path, 4, 40, std::nullopt, false));
    EXPECT_FALSE(GeneratedName::isGenerated(path, 0, 3, std::nullopt, false));
    EXPECT_FALSE(GeneratedName::isGenerated(path, 41, path.size(), path.size() - 5, true));
}

}  // namespace
}  // namespace morrowlake
