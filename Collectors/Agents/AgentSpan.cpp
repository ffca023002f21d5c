#include "Collectors/Agents/AgentSpan.hpp"

#include "Core/Agents/AgentWork.hpp"

namespace morrowlake {

bool AgentSpan::covers(std::string_view path) const { return folderCovers(workdir, path); }

}  // namespace morrowlake
