#include "Core/Agents/Codex/CodexSessionImport.hpp"

#include <exception>
#include <limits>

#include "Core/Agents/Codex/CodexSessionError.hpp"
#include "Core/Events/CaptureExclusions.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/Trim.hpp"

namespace morrowlake {

namespace {

using Parser = CodexSessionParser;
using Action = AgentImport::Action;

std::optional<std::string> orElse(const std::optional<std::string>& first, const std::optional<std::string>& second) {
    return first ? first : second;
}

}  // namespace

std::optional<Parser::State> CodexSessionImport::storedCursor(CollectorStateStore& state, const std::string& key) {
    const std::optional<std::string> text = state.string(key);
    if (!text) return std::nullopt;
    try {
        return nlohmann::json::parse(*text).get<Parser::State>();
    } catch (const std::exception&) {
        throw CodexSessionError::undecodableCursor(key);
    }
}

std::vector<Action> CodexSessionImport::actions(const Parser::Result& result) {
    const Parser::State& after = result.state;
    std::vector<Action> actions;
    actions.reserve(result.tasks.size());
    for (const Parser::TaskSignal& signal : result.tasks) {
        const std::optional<std::string> session = orElse(signal.turnID(), after.sessionID);
        if (const auto* started = std::get_if<Parser::TaskSignal::Started>(&signal.value)) {
            actions.push_back(Action::begin(tool, orElse(started->cwd, after.cwd), session, started->at, false));
        } else if (const auto* activity = std::get_if<Parser::TaskSignal::Activity>(&signal.value)) {
            actions.push_back(Action::touch(tool, session, activity->at, after.cwd));
        } else {
            actions.push_back(Action::end(tool, session, signal.date()));
        }
    }
    return actions;
}

std::string CodexSessionImport::encode(const Parser::State& cursor, const std::string& key) {
    try {
        return Trim::compactJSON(nlohmann::json(cursor));
    } catch (const std::exception&) {
        throw CodexSessionError::unencodableCursor(key);
    }
}

CodexSessionImport::Pass CodexSessionImport::prepare(const std::filesystem::path& file, const std::string& key,
                                                     const Parser::State& cursor, bool record, bool withActions,
                                                     CollectorStateStore* state, std::optional<int64_t> notBefore,
                                                     size_t readLimit) {
    const JSONLines::ReadResult read = JSONLines::read(file, cursor.offset, readLimit);
    Parser::State start = cursor;
    start.offset = read.startOffset;
    Pass pass{Parser::parse(read.bytes, start), {}};
    pass.result.fileSize = read.fileSize;
    pass.more = !read.reachesTheEnd() && pass.result.state.offset != cursor.offset;
    if (record) {
        for (const Parser::Prompt& prompt : pass.result.prompts)
            pass.batch.prompts.push_back(AgentImport::prompt(tool, prompt.cwd, prompt.sessionID, prompt.ts));
        if (withActions) pass.batch.actions = actions(pass.result);
        if (notBefore && (!pass.batch.prompts.empty() || !pass.batch.actions.empty())) {
            CaptureExclusions before;
            before.windows.push_back(CaptureExclusions::Window{std::numeric_limits<int64_t>::min(), *notBefore});
            pass.batch = pass.batch.excluding(before);
        }
    }
    if (state) {
        if (pass.result.state != cursor) pass.batch.checkpoints[key] = encode(pass.result.state, key);
        if (!pass.batch.prompts.empty() || !pass.batch.actions.empty())
            pass.batch = pass.batch.excluding(state->captureExclusions(tool));
    }
    return pass;
}

}  // namespace morrowlake
