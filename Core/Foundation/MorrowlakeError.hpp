#pragma once

#include <stdexcept>
#include <string>

namespace morrowlake {

// Base of every typed error; what() is the user-facing sentence.
class MorrowlakeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    const char* description() const noexcept { return what(); }
};

}  // namespace morrowlake
