#include "App/Access/AccessServer.hpp"

#include "Access/AccessLogStore.hpp"
#include "Access/AccessQueries.hpp"
#include "Access/HTTPRouter.hpp"
#include "Access/LocalHTTPServer.hpp"
#include "Access/MCPHandler.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

namespace {

class LiveAccessServer final : public AccessServer {
public:
    LiveAccessServer(ActorContext context, const AccessServerParts& parts, double readTimeout, int64_t maxConnections)
        : executor_(context.executor) {
        AccessQueries queries(parts.database, parts.consent, parts.clock, Calendar::current(), RootAvailability::live());
        auto log = std::make_shared<AccessLogStore>(*parts.database, parts.clock);
        HTTPRouter router(queries, parts.token, parts.port, log);
        auto handler = std::make_shared<MCPHandler>(context, queries, log, "http", AppVersion::shortVersion());
        server_ = std::make_shared<LocalHTTPServer>(context, std::move(router), std::move(handler), parts.port,
                                                    readTimeout, maxConnections);
    }

    MainTask<void> start() override { co_await onExecutor(executor_, server_->start()); }
    MainTask<void> stop() override { co_await onExecutor(executor_, server_->stop()); }
    std::optional<int64_t> port() const override { return server_->port(); }

private:
    asio::any_io_executor executor_;
    std::shared_ptr<LocalHTTPServer> server_;
};

}  // namespace

std::shared_ptr<AccessServer> makeLiveAccessServer(ActorContext context, const AccessServerParts& parts,
                                                   double readTimeout, int64_t maxConnections) {
    return std::make_shared<LiveAccessServer>(std::move(context), parts, readTimeout, maxConnections);
}

}  // namespace morrowlake
