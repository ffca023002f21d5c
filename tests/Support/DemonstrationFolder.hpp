#pragma once

// A data folder filled by the command-line tool's demonstration mode ("demo-db"): a week of
// made-up history with its own database key file, as `scripts/run` makes it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "CLI/CLIDatabase.hpp"
#include "CLI/Commands/DemoDatabase.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/DatabaseTestSupport.hpp"

namespace morrowlake::testing {

inline void fillDemonstrationFolder(const std::filesystem::path& folder) {
    CLIProcess tool({"demo-db", folder.string(), "--weeks", "1"}, cliEnvironment({}));
    const CLIOutcome outcome = tool.finish();
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_TRUE(std::filesystem::exists(folder / "database.key"));
}

// The same made in-process: `weeks` of history ending at the clock's now, the default seed, its
// key file in the folder and nothing in the keyring.
inline void fillDemonstrationFolder(const std::filesystem::path& folder, int weeks, const std::filesystem::path& home,
                                    const std::shared_ptr<const Clock>& clock) {
    DemoDatabase::Inputs inputs{clock->now(), Calendar::current(), clock};
    CLIDatabase opener(Environment{{"HOME", home.string()}}, [] { return std::make_unique<MemoryDatabaseKeyStore>(); },
                       clock);
    std::ostringstream out;
    DemoDatabase::run(folder.string(), weeks, DemoDatabase::defaultSeed, inputs, opener, out);
}

}  // namespace morrowlake::testing
