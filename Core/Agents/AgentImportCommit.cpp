#include "Core/Agents/AgentImportCommit.hpp"

#include <string>
#include <variant>
#include <vector>

#include "Core/Agents/AgentImport.hpp"
#include "Core/Agents/AgentWork.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/CaptureRules/PathFilter.hpp"

namespace morrowlake {

namespace {

constexpr const char* insertPromptSQL =
    "INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples)\n"
    "VALUES (?, 'prompt', ?, ?, ?, ?, 1)";

// Whether a begin (or a touch that may become one) may open an interval in this folder.
struct FolderGate {
    bool allowsTemporary;
    std::string home;
    Environment environment;

    bool admits(const std::optional<std::string>& workdir) const {
        if (!workdir || workdir->empty()) return false;
        return allowsTemporary || !PathFilter::isTemporaryLocation(*workdir, home, environment);
    }
};

}  // namespace

AgentImportCommit::AgentImportCommit(std::shared_ptr<Database> database) : database_(std::move(database)) {}

void AgentImportCommit::commit(const AgentImport& batch, double timeout) {
    if (batch.prompts.empty() && batch.actions.empty() && batch.checkpoints.empty()) return;

    FolderGate gate{false, currentHomeDirectory(), processEnvironment()};
    gate.allowsTemporary = AppPaths::allowsTemporaryRoots(gate.environment);
    const int64_t seconds = wholeSeconds(timeout);

    // The folder tests may resolve links on disk: settle them before taking the writer.
    std::vector<bool> admitted;
    admitted.reserve(batch.actions.size());
    for (const AgentImport::Action& action : batch.actions) {
        if (const auto* begin = std::get_if<AgentImport::Action::Begin>(&action.value))
            admitted.push_back(gate.admits(begin->workdir));
        else if (const auto* touch = std::get_if<AgentImport::Action::Touch>(&action.value))
            admitted.push_back(gate.admits(touch->workdir));
        else
            admitted.push_back(false);
    }

    database_->write([&](Connection& db) {
        for (const Event& prompt : batch.prompts)
            db.execute(insertPromptSQL, {prompt.ts, prompt.source, DatabaseValue(prompt.key),
                                         DatabaseValue(prompt.payload), DatabaseValue(prompt.lastTs)});

        for (size_t index = 0; index < batch.actions.size(); ++index) {
            const AgentImport::Action& action = batch.actions[index];
            const int64_t ts = unixSeconds(action.at());
            if (const auto* begin = std::get_if<AgentImport::Action::Begin>(&action.value)) {
                if (admitted[index])
                    AgentWorkStore::begin(db, begin->tool, *begin->workdir, begin->sessionID, ts, begin->countsPrompt,
                                          seconds);
            } else if (const auto* touch = std::get_if<AgentImport::Action::Touch>(&action.value)) {
                const bool wasOpen = AgentWorkStore::touch(db, touch->tool, touch->sessionID, ts, seconds);
                if (!wasOpen && admitted[index])
                    AgentWorkStore::begin(db, touch->tool, *touch->workdir, touch->sessionID, ts, false, seconds);
            } else if (const auto* end = std::get_if<AgentImport::Action::End>(&action.value)) {
                AgentWorkStore::end(db, end->tool, end->sessionID, ts, seconds);
            }
        }

        for (const auto& [key, value] : batch.checkpoints) db.execute(CollectorStateStore::upsertSQL, {key, value});
    });
}

}  // namespace morrowlake
