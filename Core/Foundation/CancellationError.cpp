#include "Core/Foundation/CancellationError.hpp"

namespace morrowlake {

CancellationError::CancellationError() : MorrowlakeError("The operation was cancelled.") {}

bool isCancellation(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace morrowlake
