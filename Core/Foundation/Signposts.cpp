#include "Core/Foundation/Signposts.hpp"

#include <atomic>

namespace morrowlake {

namespace {
std::atomic<uint64_t> nextIdentifier{1};
}

Signposter::Signposter(std::string category) : logger_(std::move(category)) {}

Signposter::Interval::Interval(const Signposter* signposter, std::string name, uint64_t identifier)
    : signposter_(signposter), name_(std::move(name)), identifier_(identifier), start_(std::chrono::steady_clock::now()) {}

Signposter::Interval::Interval(Interval&& other) noexcept
    : signposter_(other.signposter_), name_(std::move(other.name_)), identifier_(other.identifier_), start_(other.start_) {
    other.signposter_ = nullptr;
}

Signposter::Interval& Signposter::Interval::operator=(Interval&& other) noexcept {
    if (this != &other) {
        end();
        signposter_ = other.signposter_;
        name_ = std::move(other.name_);
        identifier_ = other.identifier_;
        start_ = other.start_;
        other.signposter_ = nullptr;
    }
    return *this;
}

Signposter::Interval::~Interval() { end(); }

void Signposter::Interval::end() {
    if (!signposter_) return;
    const Signposter* signposter = signposter_;
    signposter_ = nullptr;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    signposter->logger().log(LogLevel::info, "end %{public}s (%{public}llu) after %{public}.3f s",
                             {name_, identifier_, seconds},
                             {{"MORROWLAKE_SIGNPOST", "end"},
                              {"MORROWLAKE_SIGNPOST_NAME", name_},
                              {"MORROWLAKE_SIGNPOST_ID", std::to_string(identifier_)}});
}

Signposter::Interval Signposter::beginInterval(std::string_view name) const {
    uint64_t identifier = nextIdentifier.fetch_add(1);
    std::string text(name);
    logger_.log(LogLevel::info, "begin %{public}s (%{public}llu)", {text, identifier},
                {{"MORROWLAKE_SIGNPOST", "begin"},
                 {"MORROWLAKE_SIGNPOST_NAME", text},
                 {"MORROWLAKE_SIGNPOST_ID", std::to_string(identifier)}});
    return Interval(this, std::move(text), identifier);
}

void Signposter::emitEvent(std::string_view name) const {
    std::string text(name);
    logger_.log(LogLevel::info, "event %{public}s", {text},
                {{"MORROWLAKE_SIGNPOST", "event"}, {"MORROWLAKE_SIGNPOST_NAME", text}});
}

const Signposter& Signposts::perf() {
    static const Signposter signposter("perf");
    return signposter;
}

}  // namespace morrowlake
