#include "CLI/Commands/AccessCommands.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include "Access/AccessError.hpp"
#include "Access/JSONValue.hpp"
#include "Access/MCPArguments.hpp"
#include "Access/MCPHandler.hpp"
#include "Access/MCPTools.hpp"
#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIEntry.hpp"
#include "CLI/CLIFormat.hpp"
#include "CLI/CLIOptions.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Diagnostics/DiagnosticInputs.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

namespace {

constexpr const char* noTokenProbe = "not needed — the HTTP API is off";

std::string joinedScopes(const std::vector<AccessScope>& scopes) {
    std::string text;
    for (AccessScope scope : scopes) {
        if (!text.empty()) text += ", ";
        text += AccessScopes::id(scope);
    }
    return text;
}

// The answer of the token probe, shared with the thread that reads the keyring; that thread
// may outlive the probe, so both hold it.
struct ProbeBox {
    std::mutex lock;
    std::condition_variable answered;
    std::optional<bool> stored;
};

// The argument names of a tool's input schema, sorted, a required one marked "*".
std::string argumentNames(const JSONValue& schema) {
    const JSONValue* properties = schema["properties"];
    const JSONValue::Object* names = properties ? properties->objectValue() : nullptr;
    if (!names || names->empty()) return "—";
    std::vector<std::string> required;
    if (const JSONValue* listed = schema["required"]) {
        if (const JSONValue::Array* elements = listed->arrayValue()) {
            for (const JSONValue& element : *elements) {
                if (std::optional<std::string> name = element.stringValue()) required.push_back(*name);
            }
        }
    }
    std::string text;
    for (const auto& [name, value] : *names) {  // the map keeps ascending text order
        if (!text.empty()) text += ", ";
        text += name;
        if (std::find(required.begin(), required.end(), name) != required.end()) text += "*";
    }
    return text;
}

std::filesystem::path databaseLocation(const AccessOptions& options, const Environment& environment) {
    if (!options.databasePath) return AppPaths::live(environment).databaseURL();
    std::filesystem::path path(
        PathText::expandingTilde(*options.databasePath, AppPaths::homeDirectory(environment).string()));
    std::error_code error;
    if (path.is_relative()) {
        std::filesystem::path absolute = std::filesystem::absolute(path, error);
        if (!error) return absolute;
    }
    return path;
}

}  // namespace

AccessOptions::AccessOptions(const std::vector<std::string>& words) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::string* next = i + 1 < words.size() ? &words[i + 1] : nullptr;
        if (word == "--db") {
            databasePath = next ? std::optional<std::string>(*next) : std::nullopt;
            ++i;
        } else if (word == "--last" || word == "-n") {
            last = next ? CLIOptions::signedNumber(*next) : std::nullopt;
            ++i;
        } else if (word == "--compact") {
            pretty = false;
        } else {
            positional.push_back(word);
        }
    }
}

std::optional<AccessCommands::Context> AccessCommands::Context::open(const AccessOptions& options,
                                                                     const CLIDatabase& database,
                                                                     const Environment& environment,
                                                                     std::ostream& err) {
    const std::filesystem::path databaseURL = databaseLocation(options, environment);
    std::error_code missing;
    if (!std::filesystem::exists(databaseURL, missing)) {
        write("No database at " + databaseURL.string() +
                  ". Launch Morrowlake once, set MORROWLAKE_HOME, or pass --db PATH.",
              err);
        return std::nullopt;
    }
    std::optional<DatabaseKey> key;
    try {
        key = database.key(databaseURL, CLIDatabase::Purpose::externalAccess, keyCommand);
    } catch (...) {
        write(describe(std::current_exception()), err);
        return std::nullopt;
    }
    std::shared_ptr<AccessLogStore> log;
    try {
        log = std::make_shared<AccessLogStore>(databaseURL, key, SystemClock::shared());
    } catch (...) {
        // The session runs without its log; the user is not told, the journal is.
        Log::access().failure("No access log for this session: %{private}s", std::current_exception(),
                              LogLevel::info);
    }
    std::shared_ptr<Database> opened;
    try {
        opened = CLIDatabase::openReadOnly(databaseURL, key);
    } catch (const CLIDatabase::Failure& failure) {
        write(failure.what(), err);
        return std::nullopt;
    } catch (...) {
        write("Could not open " + databaseURL.string() + ": " + describe(std::current_exception()), err);
        return std::nullopt;
    }
    auto settings = std::make_shared<AccessSettingsBox>(opened);
    RootAvailability::System system;
    system.environment = environment;
    auto queries = std::make_shared<AccessQueries>(opened, settings, SystemClock::shared(), Calendar::current(),
                                                   RootAvailability::live(system));
    // The log writes through its own connection; the kept overview must not count those.
    if (log) queries->watchWritesThrough(log->writer());
    return Context{opened, databaseURL, std::move(settings), std::move(queries), std::move(log)};
}

AccessCommands::AccessCommands(const CLIDatabase& database, Environment environment, std::ostream& out,
                               std::ostream& err)
    : AccessCommands(database, std::move(environment), out, err,
                     [] { return std::make_shared<AccessTokenStore>(); }) {}

AccessCommands::AccessCommands(const CLIDatabase& database, Environment environment, std::ostream& out,
                               std::ostream& err, TokenStore tokenStore)
    : database_(database),
      environment_(std::move(environment)),
      out_(out),
      err_(err),
      tokenStore_(std::move(tokenStore)) {}

int AccessCommands::dispatch(const std::string& command, const std::vector<std::string>& arguments) {
    std::vector<std::string> rest = arguments;
    std::optional<size_t> position = CLIOptions::commandPosition(arguments);
    if (!position || arguments[*position] != command) position = 0;
    if (*position < rest.size()) rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(*position));
    const AccessOptions options(rest);

    if (command == "mcp") return serve(options);
    if (command == "access" && !options.positional.empty()) {
        const std::string& subcommand = options.positional.front();
        if (subcommand == "status") return status(options);
        if (subcommand == "query") return query(options);
        if (subcommand == "tools") {
            out_ << toolList() << '\n';
            out_.flush();
            return static_cast<int>(CLIStatus::success);
        }
    }
    const std::string sentence = command == "access" && !options.positional.empty()
                                     ? "Unknown command “access " + options.positional.front() + "”."
                                     : "morrowlake-cli access needs a subcommand: status, tools or query.";
    return CLIEntry::mistake(sentence, CLIOptions::helpText("access"), false, out_, err_);
}

int AccessCommands::serve(const AccessOptions& options) {
    std::optional<Context> context = Context::open(options, database_, environment_, err_);
    if (!context) return static_cast<int>(CLIStatus::failure);
    err_.flush();
    MCPServer::note(servingNote(context->databaseURL, context->settings->access()));

    asio::io_context io;
    asio::thread_pool blocking(static_cast<size_t>(maxConcurrentRequests));
    auto handler = std::make_shared<MCPHandler>(ActorContext::make(io.get_executor(), blocking.get_executor()),
                                                *context->queries, context->log, "mcp", serverVersion());
    const MCPServer server = lineServer(handler);
    std::exception_ptr failure;
    asio::co_spawn(io, server.run(), [&](std::exception_ptr error) { failure = error; });
    io.run();
    blocking.join();
    if (failure) std::rethrow_exception(failure);
    return static_cast<int>(CLIStatus::success);
}

int AccessCommands::status(const AccessOptions& options) {
    std::optional<Context> context = Context::open(options, database_, environment_, err_);
    if (!context) return static_cast<int>(CLIStatus::failure);
    const ExternalAccessSettings access = context->settings->access();
    const std::vector<AccessScope> active = access.activeScopes();
    const std::vector<AccessScope> withheld = access.withheldScopes();

    out_ << "Morrowlake external access\n";
    out_ << "  database   " << context->databaseURL.string() << '\n';
    out_ << "  consent    stored in the encrypted database; only Settings › Access changes it\n";
    out_ << "  enabled    " << (access.enabled ? "yes" : "no — turn it on in Settings › Access") << '\n';
    out_ << "  scopes     " << (active.empty() ? std::string("none") : joinedScopes(active)) << '\n';
    if (!withheld.empty()) out_ << "  withheld   " << joinedScopes(withheld) << '\n';
    out_ << "  history    places and activity; older interpretation records are read-only\n";
    out_ << "  http       " << (access.httpEnabled ? "on, 127.0.0.1:" + std::to_string(access.httpPort) : "off")
         << '\n';
    out_ << "  token      "
         << (access.httpEnabled ? tokenDescription(tokenProbeSeconds, tokenStore_) : std::string(noTokenProbe))
         << '\n';
    out_ << '\n';

    std::vector<AccessLogEntry> entries;
    if (access.enabled) {
        try {
            entries = AccessLogStore::recent(*context->database, options.last.value_or(defaultLast));
        } catch (...) {
            Log::access().failure("Could not read the access log: %{private}s", std::current_exception(),
                                  LogLevel::info);
        }
    }
    for (const std::string& line : recentReads(access.enabled, entries)) out_ << line << '\n';
    out_.flush();
    return static_cast<int>(CLIStatus::success);
}

int AccessCommands::query(const AccessOptions& options) {
    const std::vector<std::string> words(options.positional.begin() + 1, options.positional.end());
    if (words.empty()) {
        err_ << queryUsage << "\n\n" << toolList() << '\n';
        err_.flush();
        return static_cast<int>(CLIStatus::usage);
    }
    const std::string& typed = words[0];
    const std::string name = typed.rfind(MCPTools::prefix, 0) == 0 ? typed : std::string(MCPTools::prefix) + typed;
    if (!MCPTools::tool(name)) {
        err_ << "Unknown tool “" << typed << "”.\n\n" << toolList() << '\n';
        err_.flush();
        return static_cast<int>(CLIStatus::usage);
    }
    const std::string text = words.size() > 1 ? words[1] : "{}";
    JSONValue arguments;
    try {
        arguments = JSONValue::parse(text);
    } catch (const JSONParseError&) {
        write("The arguments are not JSON: " + AccessError::shown(text), err_);
        return static_cast<int>(CLIStatus::usage);
    }
    if (arguments.kind() != JSONValue::Case::object) {
        return CLIEntry::mistake("The arguments must be a JSON object, got " + AccessError::shown(text) + ".",
                                 queryUsage, false, out_, err_);
    }
    // The tool's own schema, before any database is opened: a wrong type is named, not ignored.
    try {
        MCPArguments::check(MCPTools::tool(name)->inputSchema, arguments, name);
    } catch (const AccessError& refusal) {
        return CLIEntry::mistake(refusal.errorDescription(), queryUsage, false, out_, err_);
    }

    std::optional<Context> context = Context::open(options, database_, environment_, err_);
    if (!context) return static_cast<int>(CLIStatus::failure);
    // runNow needs no running executor: nothing is posted.
    asio::io_context unused;
    MCPHandler handler(ActorContext::make(unused.get_executor(), unused.get_executor()), *context->queries,
                       context->log, "cli", serverVersion());
    const MCPHandler::ToolOutcome outcome = handler.runNow(name, arguments);
    const JSONValue* structured = outcome.payload["structuredContent"];
    out_ << (structured ? *structured : JSONValue(JSONValue::Object{})).jsonString(options.pretty) << '\n';
    out_.flush();
    const JSONValue* isError = outcome.payload["isError"];
    const bool failed = isError && isError->boolValue() == std::optional<bool>(true);
    return static_cast<int>(failed ? CLIStatus::failure : CLIStatus::success);
}

std::string AccessCommands::toolList() {
    const std::vector<MCPTool>& tools = MCPTools::all();
    std::string text = "The " + std::to_string(tools.size()) + " tools:";
    for (const MCPTool& tool : tools) {
        text += "\n  " + CLIFormat::padded(tool.name, 24) + argumentNames(tool.inputSchema);
    }
    text += "\n  (* required)";
    return text;
}

std::string AccessCommands::tokenDescription(double seconds, const TokenStore& tokenStore) {
    auto box = std::make_shared<ProbeBox>();
    std::thread([box, tokenStore] {
        bool stored = false;
        try {
            std::shared_ptr<AccessTokenProviding> store = tokenStore();
            stored = store && store->token().has_value();
        } catch (...) {
            Log::access().failure("Could not ask the keyring for the token: %{private}s", std::current_exception(),
                                  LogLevel::info);
        }
        std::lock_guard<std::mutex> guard(box->lock);
        box->stored = stored;
        box->answered.notify_all();
    }).detach();  // not cancelled: a blocked read ends with the process

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    std::unique_lock<std::mutex> guard(box->lock);
    if (box->answered.wait_until(guard, deadline, [&] { return box->stored.has_value(); })) {
        return *box->stored ? "issued (in the login keyring)" : "none yet";
    }
    return "unknown — the login keyring did not answer (a locked keyring does this)";
}

std::vector<std::string> AccessCommands::recentReads(bool enabled, const std::vector<AccessLogEntry>& entries) {
    if (!enabled) {
        return {"Recent reads are listed here only while access is on. Settings › Access shows them any time."};
    }
    if (entries.empty()) return {"No external reads recorded."};
    std::vector<std::string> lines{"Recent access (newest first)"};
    for (const AccessLogEntry& entry : entries) {
        const std::string rows = entry.rows ? std::to_string(*entry.rows) + " row(s)" : "—";
        lines.push_back("  " + CLIFormat::timestamp(entry.ts) + "  " + CLIFormat::padded(entry.client, 6) +
                        CLIFormat::padded(entry.action, 22) + CLIFormat::padded(rows, 12) + entry.detail.value_or(""));
    }
    return lines;
}

std::string AccessCommands::servingNote(const std::filesystem::path& databaseURL,
                                        const ExternalAccessSettings& access) {
    const std::string state = access.enabled ? "on (" + joinedScopes(access.activeScopes()) + ")" : "OFF";
    return "serving " + databaseURL.string() + " — access is " + state +
           "; the consent stored in the database is re-read on every tool call";
}

std::optional<std::string> AccessCommands::enclosingAppVersion() {
    // The tool ships in the application's build, so the build's version is the application's.
    const std::string version = DiagnosticInputs::thisBuild("").version;
    if (version.empty() || version == "development") return std::nullopt;
    return version;
}

std::string AccessCommands::serverVersion() { return enclosingAppVersion().value_or("development"); }

MCPServer AccessCommands::lineServer(std::shared_ptr<MCPResponding> handler, MCPOutputWriter::Output output) {
    return MCPServer(std::move(handler), std::move(output), maxConcurrentRequests);
}

void AccessCommands::write(std::string_view text, std::ostream& to) {
    to << text << '\n';
    to.flush();
}

int AccessCommands::run(CLIEntry& entry) {
    AccessCommands commands(entry.database(), entry.environment(), entry.out(), entry.err());
    return commands.dispatch(entry.options().command, entry.arguments());
}

}  // namespace morrowlake
