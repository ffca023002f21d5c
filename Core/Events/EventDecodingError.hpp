#pragma once

#include <string>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// A row of table `events` that cannot become an Event (an unknown kind).
class EventDecodingError : public MorrowlakeError {
public:
    explicit EventDecodingError(std::string kind)
        : MorrowlakeError("The data couldn't be read because it isn't in the correct format."),
          kind_(std::move(kind)) {}

    const std::string& kind() const { return kind_; }

private:
    std::string kind_;
};

}  // namespace morrowlake
