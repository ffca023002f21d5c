#pragma once

#include <sys/types.h>

#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Foundation/InstanceLease.hpp"

class QSocketNotifier;

namespace morrowlake {

// One copy per user. The first copy holds the application lease and listens on a Unix socket
// in the lease folder; a later copy sends the reopen line there, and the first opens its window.
class ApplicationInstance {
public:
    static constexpr const char* reopen = "com.morrowlake.reopen-existing-instance";
    static constexpr const char* defaultIdentifier = "com.morrowlake.app";
    static constexpr const char* socketName = "reopen.sock";

    enum class Outcome { instance, handedOver, failed };

    // Returns only when this process is the instance; ends it with 0 after a hand-over, with 1
    // when neither the lease nor a running copy could be found.
    static void claimOrExit();
    // The same without ending the process. `root` is where the lease lives ($XDG_RUNTIME_DIR).
    static Outcome claim(std::string_view identifier, const std::optional<std::filesystem::path>& root);
    // The pid of the copy whose socket answers, never this process.
    static std::optional<pid_t> existingApplication(std::string_view identifier,
                                                    const std::optional<std::filesystem::path>& root);
    static std::filesystem::path socketPath(std::string_view identifier,
                                            const std::optional<std::filesystem::path>& root);
    static std::optional<std::filesystem::path> runtimeRoot();

    static void releaseForTesting();
};

}  // namespace morrowlake
