#include "App/UI/Kit/SheetHost.hpp"

#include <QCloseEvent>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "App/UI/Kit/MaterialPainter.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"

namespace morrowlake {

namespace {
const char* const hostName = "morrowlake-sheet-host";
// A sheet's panel: the window's corners, no shadow of its own (it hangs from the window).
const Material sheetMaterial{.cornerRadius = 10, .shadow = false};
}  // namespace

SheetHost& SheetHost::of(QWidget* window) {
    QWidget* top = window->window();
    if (auto* found = top->findChild<SheetHost*>(hostName, Qt::FindDirectChildrenOnly)) return *found;
    return *new SheetHost(top);
}

SheetHost::SheetHost(QWidget* window) : QObject(window), window_(window) {
    setObjectName(hostName);
    window_->installEventFilter(this);
}

void SheetHost::setSheet(const QString& owner, std::optional<Sheet> sheet) {
    if (shown_ && shown_->owner == owner) {
        if (!sheet) {
            closeShown();
            showNext();
        } else if (sheet->id == shown_->sheet.id) {
            // The same session: the dialog and its state stay.
            shown_->sheet.requestDismiss = sheet->requestDismiss;
            if (dialog_) dialog_->setRequestDismiss(sheet->requestDismiss);
        } else {
            closeShown();
            show({owner, std::move(*sheet)});
        }
        return;
    }
    std::erase_if(waiting_, [&owner](const Request& request) { return request.owner == owner; });
    if (!sheet) return;
    if (shown_) {
        waiting_.push_back({owner, std::move(*sheet)});
        return;
    }
    show({owner, std::move(*sheet)});
}

QDialog* SheetHost::attachedSheet() const { return dialog_.data(); }

std::optional<QString> SheetHost::shownID() const {
    if (!shown_) return std::nullopt;
    return shown_->sheet.id;
}

std::optional<QString> SheetHost::shownOwner() const {
    if (!shown_) return std::nullopt;
    return shown_->owner;
}

void SheetHost::show(Request request) {
    QWidget* content = request.sheet.content ? request.sheet.content() : new QWidget();
    auto* dialog = new SheetDialog(window_, content, request.sheet.requestDismiss);
    shown_ = std::move(request);
    dialog_ = dialog;
    dialog->adjustSize();
    place();
    // A hidden window shows its sheet when it comes back.
    if (window_->isVisible()) present();
    Q_EMIT sheetChanged();
}

void SheetHost::present() {
    if (!dialog_) return;
    place();
    dialog_->show();
    // Above its window and holding the keyboard: the window ignores input only while it does.
    dialog_->raise();
    dialog_->activateWindow();
}

void SheetHost::closeShown() {
    if (dialog_) dialog_->dismissByHost();
    dialog_.clear();
    shown_.reset();
    Q_EMIT sheetChanged();
}

void SheetHost::showNext() {
    if (shown_ || waiting_.empty()) return;
    Request next = std::move(waiting_.front());
    waiting_.pop_front();
    show(std::move(next));
}

void SheetHost::place() {
    if (!dialog_) return;
    // The window's content rectangle in global coordinates, its title bar excluded.
    QRect area = window_->geometry();
    dialog_->move(area.x() + (area.width() - dialog_->width()) / 2, area.y());
}

bool SheetHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || !dialog_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize: place(); break;
        // The sheet lives with its window: hidden when it is closed or hidden, back when it is.
        case QEvent::Hide: dialog_->hide(); break;
        case QEvent::Show: present(); break;
        // A window raised by a click or the window manager keeps its sheet above it.
        case QEvent::WindowActivate:
            if (dialog_->isVisible() && !dialog_->isActiveWindow()) present();
            break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

SheetDialog::SheetDialog(QWidget* window, QWidget* content, std::function<void()> requestDismiss)
    : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint),
      requestDismiss_(std::move(requestDismiss)),
      translucent_(MaterialPainter::windowsCanBeTranslucent()) {
    setWindowModality(Qt::WindowModal);
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The sheet's views close it the way its owner decides.
    ViewEnvironment::set(this, Dismiss{[this] { reject(); }});
}

void SheetDialog::setRequestDismiss(std::function<void()> requestDismiss) { requestDismiss_ = std::move(requestDismiss); }

void SheetDialog::dismissByHost() {
    closingByHost_ = true;
    hide();
    deleteLater();
}

void SheetDialog::reject() {
    if (requestDismiss_) requestDismiss_();
}

void SheetDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!closingByHost_ && requestDismiss_) requestDismiss_();
}

void SheetDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    MaterialPainter::paint(painter, rect(), sheetMaterial, translucent_);
}

}  // namespace morrowlake
