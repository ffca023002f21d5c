#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "Core/Database/DatabaseValue.hpp"

namespace morrowlake {

class CLIDatabase;
class CLIEntry;

// `debug sql`: the sqlite3 shell for the encrypted database of a throwaway data folder. A text
// whose first word is SELECT, WITH, VALUES or EXPLAIN runs on a read-only opening (so a
// WITH … DELETE fails and writes nothing); any other text runs on the writing opening. Either
// prints every row its statements return. The live data folder refuses both, and ATTACH is
// refused on both openings: it would reach a file past that refusal.
class SQLCommand {
public:
    static constexpr const char* commandName = "debug sql";

    SQLCommand(const CLIDatabase& database, std::ostream& out);

    // Throws the database choice's failures, the opening's and the engine's errors.
    void run(const std::filesystem::path& databaseURL, const std::string& sql) const;

    // The first word of the trimmed text, upper-cased, is one of the read-only keywords.
    static bool isReadOnly(std::string_view sql);
    // A value as one row prints it: integers in decimal, reals in their shortest form that
    // reads back ("2.0"), text unchanged, blobs in lower-case hex, NULL as nothing.
    static std::string text(const DatabaseValue& value);
    static std::string realText(double value);

    // The table's row: the statement and "--db" are required, errors go to `fail`.
    static int dispatch(CLIEntry& entry);

private:
    const CLIDatabase& database_;
    std::ostream& out_;
};

}  // namespace morrowlake
