#pragma once

#include <string>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// A stored settings text that is not JSON or holds a value of the wrong type.
class SettingsDecodingError : public MorrowlakeError {
public:
    // key: the dotted key whose value is wrong ("retention.budgetMegabytes"); empty for the whole text.
    SettingsDecodingError(std::string key, const std::string& problem);
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

}  // namespace morrowlake
