#pragma once

#include <QWindow>

#include "App/Startup/VisibleRefresh.hpp"

namespace morrowlake {

// A toolkit window as the periodic refresh sees it: shown, not minimised and exposed on screen
// counts as visible. One adapter per window, owned by the window.
class QWindowRefreshWindow final : public RefreshWindow {
    Q_OBJECT
public:
    static QWindowRefreshWindow* forWindow(QWindow* window);

    const void* identity() const override { return window_; }
    bool isShown() const override { return window_->isVisible(); }
    bool isMinimised() const override { return (window_->windowStates() & Qt::WindowMinimized) != 0; }
    bool isExposed() const override { return window_->isExposed(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit QWindowRefreshWindow(QWindow* window);
    QWindow* window_;
};

}  // namespace morrowlake
