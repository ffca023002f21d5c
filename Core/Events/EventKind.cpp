#include "Core/Events/EventKind.hpp"

namespace morrowlake {

namespace {

constexpr std::array<std::string_view, 8> rawValues = {
    "session", "window", "file", "prompt", "wifi", "device", "power", "vpn"};

template <size_t N>
std::string inList(const std::array<EventKind, N>& kinds) {
    std::string text = "kind IN (";
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) text += ", ";
        text += '\'';
        text += kinds[i].rawValue();
        text += '\'';
    }
    text += ')';
    return text;
}

}  // namespace

std::optional<EventKind> EventKind::fromRawValue(std::string_view raw) {
    for (size_t i = 0; i < rawValues.size(); ++i) {
        if (rawValues[i] == raw) return EventKind(static_cast<Value>(i));
    }
    return std::nullopt;
}

std::string_view EventKind::rawValue() const { return rawValues[value]; }

const std::array<EventKind, 8>& EventKind::allCases() {
    static const std::array<EventKind, 8> cases = {session, window, file, prompt,
                                                   wifi,    device, power, vpn};
    return cases;
}

const std::array<EventKind, 4>& EventKind::activity() {
    static const std::array<EventKind, 4> kinds = {session, window, file, prompt};
    return kinds;
}

const std::string& EventKind::supportedSQL() {
    static const std::string text = inList(allCases());
    return text;
}

const std::string& EventKind::activitySQL() {
    static const std::string text = inList(activity());
    return text;
}

const std::string& EventKind::archivedContextSQL() {
    static const std::string text = "kind IN ('device', 'power', 'vpn')";
    return text;
}

const std::string& EventKind::sql(EventKindFilter filter) {
    switch (filter) {
        case EventKindFilter::activity:
            return activitySQL();
        case EventKindFilter::archivedContext:
            return archivedContextSQL();
        case EventKindFilter::supported:
            break;
    }
    return supportedSQL();
}

std::vector<EventKind> EventKind::kinds(EventKindFilter filter) {
    switch (filter) {
        case EventKindFilter::activity:
            return {activity().begin(), activity().end()};
        case EventKindFilter::archivedContext:
            return {device, power, vpn};
        case EventKindFilter::supported:
            break;
    }
    return {allCases().begin(), allCases().end()};
}

}  // namespace morrowlake
