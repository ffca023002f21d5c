#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

// Where the command-line tool lies. The running "bundle" is our executable (/proc/self/exe);
// every call looks at the file system again.
struct AccessHelper {
    static constexpr const char* toolName = "morrowlake-cli";

    // The tool beside the running executable (the installed layout), when executable.
    static std::optional<std::filesystem::path> bundledURL();
    static bool isBundled();
    // Beside the executable, then the build tree's "../CLI/morrowlake-cli", then the install
    // prefix's bin folder; the first executable one.
    static std::optional<std::string> path();
    static std::optional<std::string> path(const std::filesystem::path& executable);
    static std::filesystem::path runningExecutable();
    // The data folder a client must name for the tool (MORROWLAKE_HOME): the application's own
    // when it is not the default one, which the tool finds by itself.
    static std::optional<std::string> dataFolderForClients(const AppPaths& paths);
};

// The application's version texts, from the build's project version and build number.
struct AppVersion {
    static std::string shortVersion();  // "short" is a C++ keyword
    static std::string display();
    // The build's number; none when the build has none.
    static std::optional<std::string> buildNumber();
    // "1.4.2 (57)"; without a build number the short version alone; an empty version is "0.1.0".
    // Every place that shows the version shows this text.
    static std::string display(const std::string& version, const std::optional<std::string>& build);
};

}  // namespace morrowlake
