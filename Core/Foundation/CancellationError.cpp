#include "Core/Foundation/CancellationError.hpp"

namespace morrowlake {

CancellationError::CancellationError() : MorrowlakeError("The operation was cancelled.") {}

}  // namespace morrowlake
