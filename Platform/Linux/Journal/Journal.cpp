#include "Platform/Linux/Journal/Journal.hpp"

#include <sys/stat.h>
#include <sys/uio.h>
#include <systemd/sd-journal.h>

#include <cerrno>

namespace morrowlake::platform::journal {

bool isReachable() {
    struct stat st {};
    return ::stat(socketPath, &st) == 0 && S_ISSOCK(st.st_mode);
}

int send(const std::vector<std::string>& fields) {
    if (fields.empty()) return -EINVAL;
    std::vector<struct iovec> vectors;
    vectors.reserve(fields.size());
    for (const std::string& field : fields) {
        vectors.push_back({const_cast<char*>(field.data()), field.size()});
    }
    return ::sd_journal_sendv(vectors.data(), static_cast<int>(vectors.size()));
}

}  // namespace morrowlake::platform::journal
