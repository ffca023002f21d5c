#pragma once

#include <QFont>

#include <optional>
#include <string>

#include "App/UI/Kit/WrapLabel.hpp"

class QLabel;

namespace morrowlake {

// A sentence said beside the control it is about, in the colour of its kind: an error in the
// system red, a warning in the theme's accent, a note in the secondary label colour. It wraps,
// follows the light and dark appearance and the theme it is shown in, may lead with a symbol in
// the same colour on its first line, and is hidden while there is nothing to say.
class MessageLine : public WrapLabel {
    Q_OBJECT
public:
    enum class Kind { error, warning, note };

    // A footnote's size unless a font is given: it stands under a control, as its footnotes do.
    explicit MessageLine(Kind kind, QWidget* parent = nullptr);
    MessageLine(Kind kind, const QFont& font, QWidget* parent = nullptr);

    // Shows `message`, or hides the line when there is none.
    void say(const std::optional<std::string>& message);
    // A symbol `side` points square before the text, `spacing` points from it.
    void setSymbol(std::string symbol, int side, int spacing);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);
    // The colour the line is drawn in now.
    QColor colour() const;
    QLabel* symbolView() const { return symbolView_; }

protected:
    // The theme is the one where the line stands now: looked up again when it moves or shows.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void tint();

    Kind kind_;
    QLabel* symbolView_ = nullptr;
    std::string symbol_;
    int side_ = 0;
};

}  // namespace morrowlake
