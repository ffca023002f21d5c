#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace morrowlake::testing {

// Golden files sit in a "Golden" folder next to the test source that names them. With
// MORROWLAKE_UPDATE_GOLDEN set, the actual text is written over the file first (then review
// the diff by hand).
inline std::string readGoldenText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline std::vector<std::string> goldenLines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        result.push_back(text.substr(start, end - start));
    }
    result.push_back(text.substr(start));
    return result;
}

// The first differing line, so a mismatch reads without printing the whole file.
inline void expectSameAsGolden(const std::string& actual, const std::filesystem::path& testSource, const char* name) {
    const std::filesystem::path path = testSource.parent_path() / "Golden" / name;
    if (std::getenv("MORROWLAKE_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
    }
    const std::string expected = readGoldenText(path);
    ASSERT_FALSE(expected.empty()) << path;
    const std::vector<std::string> want = goldenLines(expected);
    const std::vector<std::string> got = goldenLines(actual);
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
        ASSERT_EQ(got[i], want[i]) << name << " line " << i + 1;
    }
    EXPECT_EQ(got.size(), want.size()) << name;
    EXPECT_EQ(actual, expected);
}

}  // namespace morrowlake::testing
