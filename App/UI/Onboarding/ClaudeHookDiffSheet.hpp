#pragma once

#include <QWidget>

#include <functional>

#include "Core/Agents/Claude/ClaudeHookChange.hpp"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace morrowlake {

// The review of a planned edit of the Claude Code settings: the file, the exact diff, what the
// edit does, and the choice to write it or leave the file alone. Each button runs its action,
// then closes the sheet the way its presenter decides; Escape is Skip. The setup sheet and the
// settings' Capture pane both present it, each with its own actions. Everything read from the
// file is shown as plain text.
class ClaudeHookDiffSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 580;
    static constexpr int diffHeight = 300;
    static constexpr const char* noChangeText = "No change: the hook is already exactly this.";

    ClaudeHookDiffSheet(ClaudeHookChange change, std::function<void()> onInstall, std::function<void()> onSkip,
                        QWidget* parent = nullptr);

    const ClaudeHookChange change;
    const std::function<void()> onInstall;
    const std::function<void()> onSkip;

    QLabel* pathLabel() const { return path_; }
    QPlainTextEdit* diffView() const { return diff_; }
    QLabel* noteLabel() const { return note_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* installButton() const { return install_; }

    void install();
    void skip();

private:
    QLabel* path_;
    QPlainTextEdit* diff_;
    QLabel* note_;
    QPushButton* skip_;
    QPushButton* install_;
};

}  // namespace morrowlake
