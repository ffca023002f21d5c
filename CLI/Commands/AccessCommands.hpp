#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Access/AccessLogStore.hpp"
#include "Access/AccessQueries.hpp"
#include "Access/AccessSettingsBox.hpp"
#include "Access/AccessTokenStore.hpp"
#include "Access/MCPServer.hpp"
#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

class CLIDatabase;
class CLIEntry;
class Database;
class MCPResponding;

// The words of `mcp` and `access` after their command word.
struct AccessOptions {
    std::vector<std::string> positional;
    std::optional<std::string> databasePath;  // --db, as typed
    std::optional<int64_t> last;              // --last, -n
    bool pretty = true;                       // false with --compact

    AccessOptions() = default;
    // Left to right; a value-taking option consumes the next word, and as the last word
    // leaves its field empty. Never fails.
    explicit AccessOptions(const std::vector<std::string>& arguments);

    bool operator==(const AccessOptions&) const = default;
};

// `mcp`: MCP over the standard streams on the live (or `--db`) database, read-only, with the
// key of purpose externalAccess. `access status|tools|query`: the same consent and queries
// from a terminal. None of them changes the consent: only the application's settings do.
class AccessCommands {
public:
    static constexpr int64_t maxConcurrentRequests = 8;
    static constexpr int64_t defaultLast = 10;
    static constexpr double tokenProbeSeconds = 2;
    static constexpr const char* keyCommand = "morrowlake-cli mcp";
    static constexpr const char* queryUsage = "Usage: morrowlake-cli access query TOOL 'JSON'";

    // Makes the loopback API's token store; only `access status` with the HTTP API on calls it.
    using TokenStore = std::function<std::shared_ptr<AccessTokenProviding>()>;

    // What the commands open for one run: the read-only database, the consent box that
    // re-reads it, the queries over both and the access-log writer (none when it did not open).
    struct Context {
        std::shared_ptr<Database> database;
        std::filesystem::path databaseURL;
        std::shared_ptr<AccessSettingsBox> settings;
        std::shared_ptr<AccessQueries> queries;
        std::shared_ptr<AccessLogStore> log;

        // Nothing after writing the reason to `err`.
        static std::optional<Context> open(const AccessOptions& options, const CLIDatabase& database,
                                           const Environment& environment, std::ostream& err);
    };

    // The login keyring's token store of the default service.
    AccessCommands(const CLIDatabase& database, Environment environment, std::ostream& out, std::ostream& err);
    AccessCommands(const CLIDatabase& database, Environment environment, std::ostream& out, std::ostream& err,
                   TokenStore tokenStore);

    // The command word and every word after the program path; the exit status. The command
    // word is taken out where the shared parser found it, so a `--db` before it still counts.
    int dispatch(const std::string& command, const std::vector<std::string>& arguments);

    // Until standard input ends; 1 when the context does not open, before any input is read.
    int serve(const AccessOptions& options);
    int status(const AccessOptions& options);
    int query(const AccessOptions& options);

    // "The 13 tools:", one line per tool with its argument names ("*" for a required one),
    // "  (* required)". No final line feed.
    static std::string toolList();
    // Whether a token is stored, asked on a thread of its own and given up after `seconds`:
    // a locked keyring can block the read.
    static std::string tokenDescription(double seconds, const TokenStore& tokenStore);
    static std::vector<std::string> recentReads(bool enabled, const std::vector<AccessLogEntry>& entries);
    // The "serving …" diagnostic line of `mcp`, without its prefix.
    static std::string servingNote(const std::filesystem::path& databaseURL, const ExternalAccessSettings& access);
    // The version of this build, the application's too; none for a build made without one.
    static std::optional<std::string> enclosingAppVersion();
    // enclosingAppVersion(), else "development".
    static std::string serverVersion();
    // The line server of `mcp` over a handler: at most maxConcurrentRequests in flight.
    static MCPServer lineServer(std::shared_ptr<MCPResponding> handler, MCPOutputWriter::Output output = {});

    // The text and one line feed.
    static void write(std::string_view text, std::ostream& to);

    // The table's rows of "mcp" and "access".
    static int run(CLIEntry& entry);

private:
    const CLIDatabase& database_;
    Environment environment_;
    std::ostream& out_;
    std::ostream& err_;
    TokenStore tokenStore_;
};

}  // namespace morrowlake
