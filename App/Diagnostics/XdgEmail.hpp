#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "App/Diagnostics/DiagnosticReportModel.hpp"
#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

// The desktop's compose-e-mail service: xdg-email hands a new draft to the user's mail program.
// It is run with an argument list, never through a shell; exit status 0 means the mail program
// took the draft. Without xdg-email on PATH there is no service.
class XdgEmail final : public MailComposer {
public:
    static constexpr const char* programName = "xdg-email";

    explicit XdgEmail(Environment environment = processEnvironment());

    // The first executable xdg-email on the environment's PATH; none when there is none.
    static std::optional<std::filesystem::path> locate(const Environment& environment);
    // --subject, --body, --attach, then the addresses.
    static std::vector<std::string> arguments(const Draft& draft);

    // Looks on PATH again at every call.
    bool isAvailable() const override;
    MainTask<bool> compose(Draft draft) override;

private:
    Environment environment_;
};

}  // namespace morrowlake
