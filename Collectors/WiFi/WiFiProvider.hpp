#pragma once

#include "Collectors/WiFi/WiFiReading.hpp"

#include <asio/awaitable.hpp>

namespace morrowlake {

// The Wi-Fi network now; never fails.
class WiFiProvider {
public:
    virtual ~WiFiProvider() = default;
    virtual asio::awaitable<WiFiReading> read() = 0;
};

}  // namespace morrowlake
