#pragma once

#include <exception>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// A long operation stopped because its caller asked it to: not a failure of the work itself,
// so schedulers neither count it nor back off for it. Never a DatabaseError.
class CancellationError : public MorrowlakeError {
public:
    CancellationError();
};

// Whether the caught failure is a cancellation; false for none.
bool isCancellation(const std::exception_ptr& failure);

}  // namespace morrowlake
