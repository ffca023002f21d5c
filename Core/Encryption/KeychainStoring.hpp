#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// Secrets of one keychain service, addressed by account. Throws KeychainError.
class KeychainStoring {
public:
    virtual ~KeychainStoring() = default;

    // The item's bytes; nothing when there is no item.
    virtual std::optional<std::vector<uint8_t>> data(const std::string& account) = 0;
    // Updates the item's bytes, else adds the item.
    virtual void set(const std::vector<uint8_t>& bytes, const std::string& account) = 0;
    // A text as its UTF-8 bytes.
    void set(std::string_view text, const std::string& account) {
        set(std::vector<uint8_t>(text.begin(), text.end()), account);
    }
    // True when an item was deleted, false when there was none.
    virtual bool remove(const std::string& account) = 0;
};

}  // namespace morrowlake
