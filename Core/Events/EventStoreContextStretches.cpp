// The Wi-Fi, device, VPN and power writers of EventStore.
#include "Core/Events/EventStore.hpp"

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Events/DeviceUsagePayload.hpp"
#include "Core/Events/EventDecodingError.hpp"
#include "Core/Events/PowerPayload.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Events/VPNPayload.hpp"
#include "Core/Events/WiFiPayload.hpp"

namespace morrowlake {

std::optional<int64_t> EventStore::recordWiFiSample(const WiFiPayload& payload, std::optional<int64_t> continuing,
                                                    std::optional<Instant> at) {
    const int64_t now = unixSeconds(at ? *at : clock_->now());
    const std::string text = Trim::payloadJSON(payload);
    const Calendar calendar = calendar_;
    auto dayKey = [&](int64_t t) { return LocalDay::dayKey(Instant(std::chrono::seconds(t)), calendar); };

    return database_->write([&](Connection& db) -> std::optional<int64_t> {
        if (continuing) {
            std::optional<Event> stored;
            if (std::optional<Row> row = db.row("SELECT * FROM events WHERE id = ?", {*continuing})) {
                try {
                    stored = Event::fromRow(*row);
                } catch (const EventDecodingError&) {
                    // A row of an unknown kind is never continued.
                }
            }
            if (stored && stored->kind == EventKind::wifi && stored->lastTs &&
                stored->decodePayload<WiFiPayload>() == payload) {
                const int64_t gap = now - *stored->lastTs;
                if (gap >= 0 && gap <= WiFiPayload::maxGapSeconds && dayKey(stored->ts) == dayKey(now)) {
                    db.execute("UPDATE events SET last_ts = ?, samples = samples + 1 WHERE id = ?", {now, *continuing});
                    return continuing;
                }
            }
        }
        return db.insert(
            "INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'wifi', 'wifi', ?, ?, 1)",
            {now, text, now});
    });
}

std::optional<int64_t> EventStore::recordDeviceUsage(const DeviceUsagePayload& payload, std::string_view bundleID,
                                                     int64_t start, int64_t lastSeen,
                                                     std::optional<int64_t> continuing) {
    const std::string source = bundleID.empty() ? std::string(DeviceUsagePayload::unknownSource) : std::string(bundleID);
    const std::string key = DeviceUsageKey::make(payload.device, source);
    const std::string text = Trim::payloadJSON(payload);
    return recordContextInterval(EventKind::device, source, key, text, std::nullopt, start, lastSeen, continuing);
}

std::optional<int64_t> EventStore::recordVPN(const VPNPayload& payload, int64_t start, int64_t lastSeen,
                                             std::optional<int64_t> continuing) {
    const std::string key = VPNKey::make(payload);
    const std::string text = Trim::payloadJSON(payload);
    return recordContextInterval(EventKind::vpn, VPNKey::source, key, text, std::nullopt, start, lastSeen, continuing);
}

std::optional<int64_t> EventStore::recordPower(const PowerPayload& payload, const std::optional<std::string>& bundleID,
                                               int64_t start, int64_t lastSeen, std::optional<int64_t> continuing) {
    std::string source = PowerKey::source;
    std::string key;
    if (payload.isCurrent()) {
        source = bundleID && !bundleID->empty() ? *bundleID : std::string("unknown");
        key = PowerKey::make(payload.state, source);
    } else {
        key = PowerKey::make(payload.state, std::nullopt);
    }
    const std::string text = Trim::payloadJSON(payload);
    return recordContextInterval(EventKind::power, source, key, text, std::nullopt, start, lastSeen, continuing);
}

}  // namespace morrowlake
