#pragma once

#include <string>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// A payload that could not be turned into stored JSON; the write is abandoned.
class PayloadEncodingError : public MorrowlakeError {
public:
    explicit PayloadEncodingError(const std::string& detail)
        : MorrowlakeError("The event payload could not be encoded: " + detail) {}
};

}  // namespace morrowlake
