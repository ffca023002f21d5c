#pragma once

#include <asio/any_io_executor.hpp>

#include <cstddef>
#include <functional>
#include <optional>

namespace morrowlake {

// Jobs 0..count-1 shared between the calling thread and a few helpers, returning once every
// job ran and rethrowing the first failure then. The caller always runs job 0 itself (what it
// builds stays on its thread) and then takes jobs as they come; a helper that starts after every
// job was taken does nothing, so the caller never waits for one to start and a helper posted to
// the pool the caller runs on cannot deadlock it. Helpers are posted to `executor` when one is
// given, else started as threads of their own.
struct SharedWork {
    static constexpr size_t defaultHelpers = 3;

    static void run(size_t count, const std::function<void(size_t)>& job,
                    const std::optional<asio::any_io_executor>& executor = std::nullopt,
                    size_t helpers = defaultHelpers);
};

}  // namespace morrowlake
