#pragma once

#include <QWidget>

#include <functional>

#include "Core/Agents/Claude/ClaudeHookChange.hpp"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace morrowlake {

// The review of a planned Claude Code settings edit: the file, the exact diff as monospaced
// plain text, what the edit does, and the choice to write it or leave the file alone. Each
// button runs its action, then closes the sheet through the presentation's dismiss. Install is
// off when writing would change nothing. Escape is Skip and Return is Install.
class ClaudeHookDiffSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* noChange = "No change: the hook is already exactly this.";

    ClaudeHookDiffSheet(ClaudeHookChange change, std::function<void()> onInstall, std::function<void()> onSkip,
                        QWidget* parent = nullptr);

    const ClaudeHookChange change;

    QLabel* path() const { return path_; }
    QPlainTextEdit* diff() const { return diff_; }
    QLabel* note() const { return note_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* installButton() const { return install_; }

private:
    void finish(const std::function<void()>& action);

    std::function<void()> onInstall_;
    std::function<void()> onSkip_;
    QLabel* path_;
    QPlainTextEdit* diff_;
    QLabel* note_;
    QPushButton* skip_;
    QPushButton* install_;
};

}  // namespace morrowlake
