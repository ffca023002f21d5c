#include "App/UI/Kit/Confirmation.hpp"

#include <QPushButton>

#include <utility>

#include "App/UI/Kit/DestructiveStyle.hpp"

namespace morrowlake {

namespace {

std::optional<Confirmation::Answer>& nextAnswer() {
    static std::optional<Confirmation::Answer> answer;
    return answer;
}

}  // namespace

Confirmation* Confirmation::ask(QWidget* asking, const Content& content, Answered answered) {
    if (std::optional<Answer> given = std::exchange(nextAnswer(), std::nullopt)) {
        if (answered) answered(*given);
        return nullptr;
    }
    auto* box = new Confirmation(asking, content, std::move(answered));
    box->open();
    return box;
}

void Confirmation::setNextAnswer(Answer answer) { nextAnswer() = answer; }

void Confirmation::clearNextAnswer() { nextAnswer().reset(); }

Confirmation::Confirmation(QWidget* asking, const Content& content, Answered answered)
    : QMessageBox(asking ? asking->window() : nullptr), answered_(std::move(answered)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    const bool destructive = content.kind == Kind::destructive;
    if (destructive) setIcon(QMessageBox::Warning);
    setWindowTitle(content.title);
    setTextFormat(Qt::PlainText);
    setText(content.title);
    setInformativeText(content.message);
    confirm_ = addButton(content.confirmTitle, destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    cancel_ = addButton(content.cancelTitle, QMessageBox::RejectRole);
    if (destructive) destructiveStyle(confirm_);
    setDefaultButton(destructive ? cancel_ : confirm_);
    setEscapeButton(cancel_);
    // The box closes before a button's own signal: the answer is read once it has closed.
    connect(this, &QMessageBox::finished, this, [this] {
        if (Answered answered = std::exchange(answered_, nullptr))
            answered(clickedButton() == confirm_ ? Answer::confirm : Answer::cancel);
    });
    if (asking && asking != parentWidget())
        connect(asking, &QObject::destroyed, this, &Confirmation::withdraw);
}

void Confirmation::withdraw() {
    answered_ = nullptr;
    // The confirming button goes dead at once: a click already queued finds nothing to do.
    confirm_->setEnabled(false);
    close();
}

}  // namespace morrowlake
