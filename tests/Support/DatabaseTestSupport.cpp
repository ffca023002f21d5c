#include "Support/DatabaseTestSupport.hpp"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake::testing {

ScopedUmask::ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}

ScopedUmask::~ScopedUmask() { ::umask(previous_); }

void withoutFileCapabilities(const std::function<void()>& body) {
    std::exception_ptr failure;
    std::thread([&] {
        try {
            // Capabilities belong to the thread: the rest of the process keeps its own.
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
            if (::syscall(SYS_capget, &header, data) != 0) throw std::runtime_error("capget failed");
            for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
                data[0].effective &= ~(1u << capability);
                data[0].permitted &= ~(1u << capability);
            }
            if (::syscall(SYS_capset, &header, data) != 0) throw std::runtime_error("capset failed");
            body();
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure) std::rethrow_exception(failure);
}

std::set<std::string> folderEntries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

bool fileContains(const std::filesystem::path& file, const std::string& needle) {
    return readFile(file).find(needle) != std::string::npos;
}

}  // namespace morrowlake::testing
