#pragma once

#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Access/AccessLogStore.hpp"
#include "App/Access/AccessBox.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/UI/Kit/Confirmation.hpp"
#include "App/UI/Kit/Pasteboard.hpp"
#include "App/UI/Settings/SettingsForm.hpp"
#include "Core/Settings/AccessScope.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace morrowlake {

class AccessPaneModel;
class CodeBlock;
class MessageLine;
class SnippetRow;

// The Access pane: whether local tools may read the history and what, the snippets that
// connect AI clients to the command-line tool, the loopback HTTP API with its token, and the
// newest reads. It owns no access logic: every change goes through its model, and a control
// shows the stored value until the model publishes the saved settings. Main thread only.
class AccessSettingsPane : public SettingsForm {
    Q_OBJECT
public:
    // Where the pane looks for the command-line tool, and the section it scrolls to.
    struct Options {
        std::function<std::optional<std::string>()> helperPath;  // empty: AccessHelper::path()
        std::function<bool()> isBundled;                         // empty: AccessHelper::isBundled()
        std::optional<std::string> anchor = snapshotAnchor();
    };

    // The pasteboard type by which clipboard managers leave an entry out of their history.
    static constexpr const char* concealedType = Pasteboard::concealedType;
    static constexpr int recentLimit = AccessBox::recentLimit;
    static constexpr std::chrono::milliseconds scrollDelay{400};

    explicit AccessSettingsPane(AccessPaneModel& model, QWidget* parent = nullptr);
    AccessSettingsPane(AccessPaneModel& model, Options options, QWidget* parent = nullptr);
    // A revealed token does not outlive the pane.
    ~AccessSettingsPane() override;

    AccessPaneModel& model;

    // MORROWLAKE_SNAPSHOT_SCROLL of the process, read once.
    static const std::optional<std::string>& snapshotAnchor();
    // A button of the small control size.
    static QPushButton* smallButton(const QString& title, const QString& accessibleName, QWidget* parent);

    // The pane's own view state.
    bool showsHTTP() const { return showsHTTP_; }
    void setShowsHTTP(bool value);
    const std::optional<std::string>& copied() const { return copied_; }
    void setCopied(std::string label);
    bool confirmsRegenerate() const { return confirmsRegenerate_; }

    // The bindings on the settings: each read is the stored value; each write starts a model
    // task and returns at once.
    bool enabled() const;
    void setEnabledValue(bool value);
    bool binding(AccessScope scope) const;
    void setBinding(AccessScope scope, bool value);
    bool httpEnabled() const;
    void setHTTPEnabled(bool value);
    int port() const;
    // Stores `value` clamped to 1024...65535.
    void setPort(int64_t value);
    std::string httpStatus() const;
    std::string curlExample() const;

    // Clears the pasteboard and puts `text` on it, concealed or plain; `copied` becomes `label`.
    void copy(const std::string& text, const std::string& label, bool concealed);

    QPushButton* curlCopyButton() const { return curlCopy_; }
    const std::vector<SnippetRow*>& snippetRows() const { return snippetRows_; }
    Confirmation* regenerateDialog() const { return dialog_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<QWidget*> makeSections();
    QWidget* makeAgentAccess();
    QWidget* makeScopes();
    QWidget* makeClients();
    QWidget* makeHTTP();
    QWidget* makeRecent();
    void fillClients();
    void refresh();
    void refreshHTTP();
    void refreshRecent();
    void refreshCopied();
    void commitPort();
    void showPort();
    void askToRegenerate();
    void scrollTo(const std::string& anchor);
    void startTokenLoad();

    Options options_;
    bool showsHTTP_;
    std::optional<std::string> copied_;
    bool confirmsRegenerate_ = false;
    bool appeared_ = false;
    bool sectionsShown_ = false;
    // What the clients section shows: the tool, whether it is bundled, the data folder named.
    struct ShownClients {
        std::optional<std::string> path;
        bool bundled = false;
        std::optional<std::string> dataFolder;
        bool operator==(const ShownClients&) const = default;
    };
    std::optional<ShownClients> shownClients_;

    MessageLine* warning_ = nullptr;
    QWidget* emptyScopes_ = nullptr;
    MessageLine* accessFailure_ = nullptr;
    MessageLine* scopesFailure_ = nullptr;
    MessageLine* httpFailure_ = nullptr;
    std::vector<QWidget*> accessSections_;
    QWidget* clients_ = nullptr;
    QVBoxLayout* clientRows_ = nullptr;
    std::vector<SnippetRow*> snippetRows_;
    QToolButton* disclosure_ = nullptr;
    QWidget* httpBody_ = nullptr;
    QLineEdit* portField_ = nullptr;
    std::optional<int> shownPort_;
    QLabel* status_ = nullptr;
    QLabel* token_ = nullptr;
    QPushButton* reveal_ = nullptr;
    QPushButton* tokenCopy_ = nullptr;
    QPushButton* regenerate_ = nullptr;
    CodeBlock* curl_ = nullptr;
    QPushButton* curlCopy_ = nullptr;
    MessageLine* error_ = nullptr;
    QPointer<Confirmation> dialog_;
    QVBoxLayout* recentRows_ = nullptr;
    std::optional<std::vector<AccessLogEntry>> shownRecent_;
    QPushButton* clear_ = nullptr;
};

}  // namespace morrowlake
