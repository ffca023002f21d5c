#include "Core/Foundation/MorrowlakeError.hpp"

#include "Core/Database/DatabaseError.hpp"

#include <gtest/gtest.h>

#include <system_error>

namespace morrowlake {
namespace {

TEST(MorrowlakeErrorTest, DescribesAnyCaughtFailure) {
    struct Case {
        std::exception_ptr failure;
        std::string description;
        std::string type;
    };
    const std::vector<Case> cases{
        {std::make_exception_ptr(DatabaseError(19, "constraint failed")), "constraint failed", "DatabaseError"},
        {std::make_exception_ptr(std::runtime_error("disk full")), "disk full", "std::runtime_error"},
        {std::make_exception_ptr(std::runtime_error("")), "unknown error", "std::runtime_error"},
        {std::make_exception_ptr(7), "unknown error", "int"},
        {nullptr, "unknown error", "unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(c.failure), c.description) << c.type;
        EXPECT_EQ(describeType(c.failure), c.type);
    }
    EXPECT_EQ(describe(std::make_exception_ptr(7), "FSEvents failed"), "FSEvents failed");
    EXPECT_EQ(describe(std::make_exception_ptr(std::runtime_error("no watch")), "FSEvents failed"), "no watch");
}

}  // namespace
}  // namespace morrowlake
