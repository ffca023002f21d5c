#include "Platform/Linux/Proc/AsoundCapture.hpp"

#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace morrowlake::platform::proc {
namespace {

bool startsWith(const std::filesystem::path& entry, std::string_view prefix) {
    return entry.filename().string().starts_with(prefix);
}

// "pcm0c", "pcm10c": a capture device folder.
bool isCaptureDevice(const std::filesystem::path& entry) {
    std::string name = entry.filename().string();
    if (name.size() < 5 || !name.starts_with("pcm") || name.back() != 'c') return false;
    for (std::size_t i = 3; i + 1 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

bool statusRunning(const std::filesystem::path& status) {
    std::ifstream file(status);
    std::string line;
    // A closed substream says just "closed"; an open one starts with "state: <STATE>".
    while (std::getline(file, line)) {
        if (!line.starts_with("state:")) continue;
        std::string_view value(line);
        value.remove_prefix(6);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
        return value == "RUNNING";
    }
    return false;
}

template <typename Visit>
void eachChild(const std::filesystem::path& folder, Visit visit) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error))
        if (visit(it->path())) return;
}

}  // namespace

bool captureRunning(const std::filesystem::path& root) {
    bool running = false;
    eachChild(root, [&](const std::filesystem::path& card) {
        if (!startsWith(card, "card")) return false;
        eachChild(card, [&](const std::filesystem::path& device) {
            if (!isCaptureDevice(device)) return false;
            eachChild(device, [&](const std::filesystem::path& sub) {
                if (startsWith(sub, "sub") && statusRunning(sub / "status")) running = true;
                return running;
            });
            return running;
        });
        return running;
    });
    return running;
}

}  // namespace morrowlake::platform::proc
