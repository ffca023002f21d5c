#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Core/Events/Event.hpp"
#include "Core/Events/EventKind.hpp"

namespace morrowlake {

// What the histories of open-ended context stretches (VPN, power, devices) share: which rows
// they read, where a row ends and the order they answer in.
struct StretchHistory {
    // `last_ts` when present and later than `ts`, else `ts`.
    static int64_t end(const Event& event) { return event.lastTs && *event.lastTs > event.ts ? *event.lastTs : event.ts; }

    // An interval's length in whole seconds, never below 0.
    static int64_t seconds(int64_t start, int64_t end) { return end > start ? end - start : 0; }

    // The rows of `kind` whose payload decodes as `Payload`, each made into an interval by
    // `make(event, payload, end)`; other rows are skipped. By start ascending, equal starts by
    // id ascending. Never fails.
    template <class Payload, class Make>
    static auto intervals(const std::vector<Event>& events, EventKind kind, Make make) {
        using Interval = std::invoke_result_t<Make&, const Event&, Payload, int64_t>;
        std::vector<Interval> out;
        for (const Event& event : events) {
            if (event.kind != kind) continue;
            std::optional<Payload> payload = event.decodePayload<Payload>();
            if (!payload) continue;
            out.push_back(make(event, std::move(*payload), end(event)));
        }
        std::stable_sort(out.begin(), out.end(), [](const Interval& a, const Interval& b) {
            if (a.start != b.start) return a.start < b.start;
            return a.id < b.id;
        });
        return out;
    }
};

}  // namespace morrowlake
