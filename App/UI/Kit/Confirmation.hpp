#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;

namespace morrowlake {

// The one question asked before a step: a title shown as the box's text (a window title alone is
// left out by many window managers), a message, the confirming button and a cancelling one.
// Window-modal over the asking view's window, deleted when it closes, withdrawn when the asking
// view goes. Its answer comes once, whichever way it closes: Escape and the window's close button
// cancel. Tests answer the next question with `setNextAnswer` instead of showing it.
class Confirmation : public QMessageBox {
    Q_OBJECT
public:
    enum class Answer { confirm, cancel };
    // A destructive step: a warning, the confirming button drawn destructive and Cancel the
    // default. An offer: no icon, the confirming button the default.
    enum class Kind { destructive, offer };

    struct Content {
        QString title;
        QString message;
        QString confirmTitle;
        QString cancelTitle = QStringLiteral("Cancel");
        Kind kind = Kind::destructive;
    };
    using Answered = std::function<void(Answer)>;

    // Shows the question and calls `answered` when it closes; with a next answer set, calls it at
    // once with that answer, shows nothing and returns null.
    static Confirmation* ask(QWidget* asking, const Content& content, Answered answered);
    // The answer the next `ask` gives without showing anything; once.
    static void setNextAnswer(Answer answer);
    static void clearNextAnswer();

    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    void setMessage(const QString& message) { setInformativeText(message); }
    // The question no longer stands: closes with no answer.
    void withdraw();

private:
    Confirmation(QWidget* asking, const Content& content, Answered answered);

    QPushButton* confirm_;
    QPushButton* cancel_;
    Answered answered_;
};

}  // namespace morrowlake
