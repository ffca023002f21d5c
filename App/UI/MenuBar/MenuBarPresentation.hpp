#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace morrowlake {

// Reports the window that hosts a view once it is shown in one.
class WindowReader : public QObject {
    Q_OBJECT
public:
    WindowReader(QWidget* view, std::function<void(QWidget*)> onWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* view_;
    std::function<void(QWidget*)> onWindow_;
};

// The popover's handle to close itself: hides the panel it lives in.
class MenuBarPresentation {
public:
    QPointer<QWidget> window;
    bool usesStatusItem = false;
    void dismiss();
};

}  // namespace morrowlake
