#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morrowlake {

// Base of every typed error; what() is the user-facing sentence.
class MorrowlakeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    const char* description() const noexcept { return what(); }
};

// What a caught failure says about itself: what() of a std::exception when it is not empty,
// else `fallback` (also for a failure that is no std::exception, and for none at all).
std::string describe(const std::exception_ptr& failure, std::string_view fallback = "unknown error");

// The failure's type without our namespace ("DatabaseError", "std::bad_alloc"); never private
// data, so logs may show it publicly. "unknown" for none.
std::string describeType(const std::exception_ptr& failure);

}  // namespace morrowlake
