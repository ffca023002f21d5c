#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace morrowlake {

class SheetDialog;

// A window's sheets: one window-modal frameless dialog at a time, at the top centre of the
// window, identified by its session id. Each owner (a model field: the onboarding session, the
// diagnostic report, a tracker draft) states its sheet whenever its field changes; the dialog
// is built when the sheet is shown and goes only when the owner's field clears or names another
// id. Escape or closing the dialog only asks the owner, so an owner that refuses keeps its sheet.
// An owner's sheet waits while another owner's is shown. The sheet is a transient of its window
// and follows it: hidden while the window is hidden or closed, shown again with it, and raised
// and activated whenever the window is shown or activated, so the window never sits above the
// sheet that blocks its input. Main thread only.
class SheetHost : public QObject {
    Q_OBJECT
public:
    struct Sheet {
        QString id;
        // Builds the sheet's view; the dialog takes it.
        std::function<QWidget*()> content;
        // Escape or a close of the dialog: the owner decides.
        std::function<void()> requestDismiss;
    };

    // The host of `window` (its top-level window), made on first use and gone with the window.
    static SheetHost& of(QWidget* window);

    // The owner's field as it stands now: its sheet, or none once it is cleared.
    void setSheet(const QString& owner, std::optional<Sheet> sheet);

    // The dialog now attached to the window, for the snapshot writer; null when none is shown.
    QDialog* attachedSheet() const;
    std::optional<QString> shownID() const;
    std::optional<QString> shownOwner() const;
    QWidget* window() const { return window_; }

Q_SIGNALS:
    void sheetChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Request {
        QString owner;
        Sheet sheet;
    };

    explicit SheetHost(QWidget* window);
    void show(Request request);
    void closeShown();
    void showNext();
    void place();
    // Shows the sheet above its window and gives it the keyboard.
    void present();

    QWidget* window_;
    std::optional<Request> shown_;
    std::deque<Request> waiting_;
    QPointer<SheetDialog> dialog_;
};

// The frameless panel the host shows; it never closes itself.
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    SheetDialog(QWidget* window, QWidget* content, std::function<void()> requestDismiss);
    void setRequestDismiss(std::function<void()> requestDismiss);
    // The host's own close, the only one that takes the dialog away.
    void dismissByHost();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> requestDismiss_;
    bool closingByHost_ = false;
    bool translucent_;
};

}  // namespace morrowlake
