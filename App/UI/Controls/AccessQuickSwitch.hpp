#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "App/Shell/KeyedTask.hpp"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace morrowlake {

class AccessPaneModel;
class MessageLine;
class ToggleSwitch;

// The sidebar's agent-access control: a row opening Settings › Access, a switch bound to the
// model's `enabled` flag, and while access is on a button copying the set-up prompt for an AI
// agent and the caption for the scopes. A flip that fails says why under the switch.
class AccessQuickSwitch : public QWidget {
    Q_OBJECT
public:
    // `helperPath`: the command-line tool, read once per widget.
    AccessQuickSwitch(AccessPaneModel& model, std::function<void()> openSettings, std::optional<std::string> helperPath,
                      QWidget* parent = nullptr);
    AccessQuickSwitch(AccessPaneModel& model, std::function<void()> openSettings, QWidget* parent = nullptr);

    const std::optional<std::string>& helperPath() const { return helperPath_; }
    bool copied() const { return copied_; }
    // The switch's binding: reads the model; a write starts the save, not tied to this view.
    bool enabled() const;
    void setEnabledValue(bool value);
    bool isWriting() const { return writing_; }

private:
    QToolButton* promptButton(const QString& title, const QString& prompt);
    void refresh();
    void setCopied(bool value);

    AccessPaneModel& model_;
    std::function<void()> openSettings_;
    std::optional<std::string> helperPath_;
    bool copied_ = false;
    bool writing_ = false;
    KeyedTask<bool> copiedReset_;
    QToolButton* settingsButton_ = nullptr;
    ToggleSwitch* switch_ = nullptr;
    QWidget* secondRow_ = nullptr;
    QVBoxLayout* secondLayout_ = nullptr;
    QToolButton* prompt_ = nullptr;
    QLabel* caption_ = nullptr;
    MessageLine* failure_ = nullptr;
    QString promptText_;
};

}  // namespace morrowlake
