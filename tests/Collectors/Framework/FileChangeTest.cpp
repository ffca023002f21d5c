#include "Collectors/Framework/FileChange.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(FileChangeTest, FlagsDeriveArrivalEditAndCoalesced) {
    struct Case {
        int64_t raw;
        bool arrival, edit, coalesced;
    };
    const Case cases[] = {
        {9, true, false, false},   // created + modified
        {10, false, true, false},  // modified + removed
        {12, true, false, false},  // renamed + modified
        {64, false, false, true},  // userDropped
        {16, false, false, true},  {32, false, false, true}, {2, false, false, false},
    };
    for (const auto& c : cases) {
        FileChangeFlags flags{c.raw};
        EXPECT_EQ(flags.isArrival(), c.arrival) << c.raw;
        EXPECT_EQ(flags.isEdit(), c.edit) << c.raw;
        EXPECT_EQ(flags.isCoalesced(), c.coalesced) << c.raw;
    }
}

TEST(FileChangeTest, DirectoryAddsIsDir) {
    EXPECT_EQ(FileChange("/a", {}, true, FileChangeFlags{FileChangeFlags::modified}).flags.rawValue, 136);
    EXPECT_EQ(FileChange("/a", {}, false, FileChangeFlags{FileChangeFlags::isDir}).flags.rawValue, 128);
    EXPECT_EQ(FileChange("/a", {}, false, FileChangeFlags{8}).flags.rawValue, 8);
}

}  // namespace
}  // namespace morrowlake
