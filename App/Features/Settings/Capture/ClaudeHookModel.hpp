#pragma once

#include <QObject>

#include <exception>
#include <optional>
#include <string>

#include "App/Shell/Observed.hpp"
#include "Core/Agents/Claude/ClaudeHookChange.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Agents/Claude/ClaudeHookStatus.hpp"

namespace morrowlake {

// The model behind every control that shows or changes this program's Claude Code hook: the
// status last read, the last outcome sentence and the edit waiting for review. Each view that
// shows the hook holds its own; they share nothing but the file. Operations call the installer
// synchronously, never throw and put every failure into `message`. Main thread only.
class ClaudeHookModel : public QObject {
    Q_OBJECT
public:
    enum class Field { status, message, pendingChange };

    static constexpr const char* removedMessage = "Removed. Morrowlake no longer records when Claude Code works.";

    // The live installer: the user's ~/.claude/settings.json, the script that ships with the
    // program, and the location check on.
    explicit ClaudeHookModel(QObject* parent = nullptr);
    explicit ClaudeHookModel(ClaudeHookInstaller installer, QObject* parent = nullptr);

    Observed<ClaudeHookStatus> status{[this] { Q_EMIT changed(Field::status); }};
    Observed<std::optional<std::string>> message{[this] { Q_EMIT changed(Field::message); }};
    Observed<std::optional<ClaudeHookChange>> pendingChange{[this] { Q_EMIT changed(Field::pendingChange); }};
    const ClaudeHookInstaller installer;

    // Reads the status again; the message and the review stay.
    void refresh();
    // Plans the install for review; a refusal goes to `message` and opens no review.
    void review();
    // Writes exactly the change under review. When the file changed since, nothing is written
    // and the fresh plan is put under review instead. Without a review it does nothing.
    void install();
    // Closes the review; nothing is written.
    void skip();
    void remove();

    // The sentence shown for a failure.
    static std::string describe(const std::exception_ptr& failure);

Q_SIGNALS:
    void changed(morrowlake::ClaudeHookModel::Field field);

private:
    void failed(const std::exception_ptr& failure);
};

}  // namespace morrowlake
