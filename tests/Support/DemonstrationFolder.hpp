#pragma once

// A data folder filled by the command-line tool's demonstration mode ("demo-db"): a week of
// made-up history with its own database key file, as `scripts/run` makes it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Support/CLIProcess.hpp"

namespace morrowlake::testing {

inline void fillDemonstrationFolder(const std::filesystem::path& folder) {
    CLIProcess tool({"demo-db", folder.string(), "--weeks", "1"}, cliEnvironment({}));
    const CLIOutcome outcome = tool.finish();
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_TRUE(std::filesystem::exists(folder / "database.key"));
}

}  // namespace morrowlake::testing
