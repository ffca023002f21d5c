#include "Core/Settings/UpdateChannel.hpp"

namespace morrowlake {

std::string_view UpdateChannels::rawValue(UpdateChannel channel) {
    switch (channel) {
    case UpdateChannel::stable: return "stable";
    }
    return "stable";
}

std::optional<UpdateChannel> UpdateChannels::fromRawValue(std::string_view raw) {
    if (raw == "stable") return UpdateChannel::stable;
    return std::nullopt;
}

}  // namespace morrowlake
