#include "Core/Events/CaptureExclusions.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace morrowlake {

namespace {

constexpr int64_t largest = std::numeric_limits<int64_t>::max();

int64_t flooredSeconds(Instant instant) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(instant.time_since_epoch()).count();
    int64_t seconds = since / 1'000'000'000;
    if (since % 1'000'000'000 < 0) seconds -= 1;
    return seconds;
}

}  // namespace

bool CaptureExclusions::Window::contains(int64_t ts) const {
    if (end) return start <= ts && ts < *end;
    return start <= ts && ts < largest;
}

std::string CaptureExclusions::key(std::string_view tool) { return "capture.excluded." + std::string(tool); }

bool CaptureExclusions::contains(int64_t ts) const {
    return std::any_of(windows.begin(), windows.end(), [ts](const Window& w) { return w.contains(ts); });
}

bool CaptureExclusions::contains(Instant instant) const { return contains(flooredSeconds(instant)); }

void CaptureExclusions::open(int64_t at, std::optional<int64_t> until) {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->isOpen() && it->start <= at && at < largest) {
            if (until) it->end = until;
            return;
        }
    }
    windows.push_back(Window{at, until});
}

void CaptureExclusions::close(int64_t at) {
    std::erase_if(windows, [at](const Window& w) { return w.start >= at; });
    for (Window& w : windows) {
        if (w.contains(at)) w.end = at;
    }
}

void CaptureExclusions::prune(int64_t now) {
    const int64_t cutoff = now - keepSeconds;
    std::erase_if(windows, [cutoff](const Window& w) { return w.end && *w.end < cutoff; });
    if (windows.size() <= maxWindows) return;
    std::stable_sort(windows.begin(), windows.end(), [](const Window& a, const Window& b) { return a.start < b.start; });
    windows.erase(windows.begin(), windows.end() - static_cast<std::ptrdiff_t>(maxWindows));
}

CaptureExclusions CaptureExclusions::merged(const CaptureExclusions& other) const {
    CaptureExclusions out = *this;
    out.windows.insert(out.windows.end(), other.windows.begin(), other.windows.end());
    return out;
}

void to_json(nlohmann::json& json, const CaptureExclusions::Window& window) {
    json = nlohmann::json::object();
    json["start"] = window.start;
    if (window.end) json["end"] = *window.end;
}

void from_json(const nlohmann::json& json, CaptureExclusions::Window& window) {
    if (!json.is_object()) throw std::invalid_argument("window is not an object");
    const nlohmann::json& start = json.at("start");
    if (!start.is_number_integer()) throw std::invalid_argument("start is not an integer");
    window.start = start.get<int64_t>();
    window.end.reset();
    auto end = json.find("end");
    if (end != json.end() && !end->is_null()) {
        if (!end->is_number_integer()) throw std::invalid_argument("end is not an integer");
        window.end = end->get<int64_t>();
    }
}

void to_json(nlohmann::json& json, const CaptureExclusions& exclusions) {
    json = nlohmann::json::object();
    json["windows"] = nlohmann::json::array();
    for (const auto& window : exclusions.windows) json["windows"].push_back(window);
}

void from_json(const nlohmann::json& json, CaptureExclusions& exclusions) {
    if (!json.is_object()) throw std::invalid_argument("exclusions are not an object");
    const nlohmann::json& windows = json.at("windows");
    if (!windows.is_array()) throw std::invalid_argument("windows is not an array");
    exclusions.windows.clear();
    for (const auto& window : windows) exclusions.windows.push_back(window.get<CaptureExclusions::Window>());
}

}  // namespace morrowlake
