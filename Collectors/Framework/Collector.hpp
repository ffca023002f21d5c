#pragma once

#include "Collectors/Framework/CollectorKind.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"

#include <asio/awaitable.hpp>

namespace morrowlake {

// Every source of capture. `kind` is constant and read without waiting; the others run on the
// collector's strand and never throw: trouble becomes the status and a log line.
class Collector {
public:
    virtual ~Collector() = default;
    virtual CollectorKind kind() const = 0;
    virtual asio::awaitable<CollectorStatus> status() = 0;
    virtual asio::awaitable<void> start() = 0;
    virtual asio::awaitable<void> stop() = 0;
};

// A collector that obeys the global capture pause.
class PausableCollector : public Collector {
public:
    virtual asio::awaitable<void> setPaused(bool paused) = 0;
};

}  // namespace morrowlake
