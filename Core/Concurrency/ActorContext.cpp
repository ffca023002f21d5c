#include "Core/Concurrency/ActorContext.hpp"

namespace morrowlake {

ActorContext ActorContext::make(asio::any_io_executor executor, asio::any_io_executor blocking) {
    return ActorContext{std::move(executor), std::move(blocking), BootTimerFactory::shared()};
}

}  // namespace morrowlake
