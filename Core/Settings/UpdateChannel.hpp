#pragma once

#include <optional>
#include <string_view>

namespace morrowlake {

enum class UpdateChannel { stable };

struct UpdateChannels {
    static std::string_view rawValue(UpdateChannel channel);  // "stable"
    static std::optional<UpdateChannel> fromRawValue(std::string_view raw);
};

}  // namespace morrowlake
