#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/Shell/MainTask.hpp"
#include "Core/Concurrency/ActorContext.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Settings/ExternalAccessSettings.hpp"

namespace morrowlake {

class AccessSettingsBox;
class Database;

// The loopback server as the box drives it; the live one wraps LocalHTTPServer.
class AccessServer {
public:
    virtual ~AccessServer() = default;
    // Throws an error whose description is the user-facing sentence.
    virtual MainTask<void> start() = 0;
    // Never throws; harmless on a server that never started.
    virtual MainTask<void> stop() = 0;
    // The bound port while running.
    virtual std::optional<int64_t> port() const = 0;
};

// What a server is built from.
struct AccessServerParts {
    std::shared_ptr<Database> database;
    std::shared_ptr<AccessSettingsBox> consent;
    std::shared_ptr<const Clock> clock;
    std::string token;
    int port = ExternalAccessSettings::defaultHTTPPort;
};

// LocalHTTPServer over the access queries, the access log (both over the database) and the
// MCP bridge with the client label "http"; its actors on `context`. Kept free of Qt headers.
std::shared_ptr<AccessServer> makeLiveAccessServer(ActorContext context, const AccessServerParts& parts,
                                                   double readTimeout, int64_t maxConnections);

}  // namespace morrowlake
