#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "App/Features/MainWindow/MainWindowDetail.hpp"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace morrowlake {

class WrapLabel;

// The main window's detail after a failed start: the platform's empty-state column, centred:
// the warning symbol, "Morrowlake couldn’t start", the failure message verbatim and the ways
// out. Each button calls `act` with its action.
class StartFailureView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* label = "Morrowlake couldn\u2019t start";
    static constexpr const char* symbol = "exclamationmark.triangle";

    explicit StartFailureView(std::function<void(StartFailureAction)> act, QWidget* parent = nullptr);

    // The message and the buttons of `startFailureActions(requiresRelaunch, offersKeyFile)`, with
    // the line on what a key file means when one is offered.
    void show(const std::string& message, bool requiresRelaunch, bool offersKeyFile = false);

    WrapLabel* message() const { return message_; }
    WrapLabel* keyFileNote() const { return keyFileNote_; }
    const std::vector<QPushButton*>& buttons() const { return buttons_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    std::function<void(StartFailureAction)> act_;
    QLabel* symbol_;
    QLabel* title_;
    WrapLabel* message_;
    QHBoxLayout* buttonRow_;
    WrapLabel* keyFileNote_;
    std::vector<QPushButton*> buttons_;
    std::vector<StartFailureAction> shownActions_;
};

}  // namespace morrowlake
