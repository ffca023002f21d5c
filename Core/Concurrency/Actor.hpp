#pragma once

#include "Core/Concurrency/ActorContext.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>

#include <type_traits>
#include <utility>

namespace morrowlake {

// Base of every actor: a strand on the shared pool. Public operations run their bodies on the
// strand through `onStrand`; while a body awaits, other bodies may run (reentrancy), so a body
// re-checks its generation counters after each await.
class Actor {
public:
    explicit Actor(ActorContext context)
        : context_(std::move(context)), strand_(asio::make_strand(context_.executor)) {}
    virtual ~Actor() = default;

    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    const asio::strand<asio::any_io_executor>& strand() const { return strand_; }
    const ActorContext& context() const { return context_; }

protected:
    // Runs `body` on this actor's strand; the caller resumes on its own executor.
    template <typename T>
    asio::awaitable<T> onStrand(asio::awaitable<T> body) {
        return asio::co_spawn(strand_, std::move(body), asio::use_awaitable);
    }

    // Runs a blocking call on the blocking pool; the awaiting body resumes on its own executor.
    template <typename F>
    asio::awaitable<std::invoke_result_t<F>> blocking(F call) {
        using Result = std::invoke_result_t<F>;
        return asio::co_spawn(
            context_.blocking,
            [call = std::move(call)]() mutable -> asio::awaitable<Result> {
                if constexpr (std::is_void_v<Result>) {
                    call();
                    co_return;
                } else {
                    co_return call();
                }
            },
            asio::use_awaitable);
    }

private:
    ActorContext context_;
    asio::strand<asio::any_io_executor> strand_;
};

}  // namespace morrowlake
