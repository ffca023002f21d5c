#pragma once

#include "Core/Events/WiFiPayload.hpp"

#include <string>

namespace morrowlake {

// One answer of a Wi-Fi provider.
struct WiFiReading {
    enum Case { sample, needsLocationPermission, noInterface, unavailable };

    Case value = noInterface;
    WiFiPayload payload;  // only for sample
    std::string reason;   // only for unavailable: why the network cannot be read (a sentence)

    static WiFiReading makeSample(WiFiPayload payload) { return {sample, std::move(payload), {}}; }
    static WiFiReading makeNeedsLocationPermission() { return {needsLocationPermission, {}, {}}; }
    static WiFiReading makeNoInterface() { return {noInterface, {}, {}}; }
    static WiFiReading makeUnavailable(std::string reason) { return {unavailable, {}, std::move(reason)}; }

    friend bool operator==(const WiFiReading& a, const WiFiReading& b) {
        if (a.value != b.value) return false;
        if (a.value == sample) return a.payload == b.payload;
        if (a.value == unavailable) return a.reason == b.reason;
        return true;
    }
};

}  // namespace morrowlake
