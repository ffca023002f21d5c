#pragma once

#include <QIcon>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace morrowlake {

// One line of text cut short in the middle when it does not fit; `text()` stays whole. Plain text.
class MiddleElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One entry of an exclusion list: an optional leading icon, the entry (and a second line, the
// identifier of an app), "built-in" for an entry of the built-in list, and its Remove button,
// which built-in entries have too.
class IgnoreRow : public QWidget {
    Q_OBJECT
public:
    // Takes `leading` (none: nothing before the texts).
    IgnoreRow(const QString& title, const std::optional<QString>& subtitle, bool isDefault, const QString& removeLabel,
              std::function<void()> onRemove, QWidget* leading = nullptr, QWidget* parent = nullptr);

    QString title() const { return title_->text(); }
    // The second line; none when not shown.
    std::optional<QString> subtitle() const;
    bool isDefault() const { return builtIn_ != nullptr; }
    QWidget* leading() const { return leading_; }
    QPushButton* removeButton() const { return remove_; }

private:
    MiddleElidedLabel* title_;
    MiddleElidedLabel* subtitle_ = nullptr;
    QLabel* builtIn_ = nullptr;
    QWidget* leading_;
    QPushButton* remove_;
};

// The rows directly inside `box`, in order.
std::vector<IgnoreRow*> ignoreRows(const QWidget* box);
// Takes the rows out of `box` and deletes them once their events are done (a row's own Remove
// may be what replaced them).
void removeIgnoreRows(QWidget* box);

class IgnoreDisclosure;

// What every exclusion list is built from: its content, a stack whose first part is the box of
// rows; the list adds its controls to the stack, then hands the content to its disclosure.
struct IgnoreListBody {
    QWidget* content;
    QVBoxLayout* stack;
    QWidget* rows;
    QVBoxLayout* rowsLayout;

    IgnoreListBody();
    // Makes `list`'s disclosure, the list's only child, over the content.
    IgnoreDisclosure* disclose(QWidget* list, const QString& title, const QString& hint) const;
};
// A stack of parts with no margins, `spacing` apart.
QVBoxLayout* ignoreStack(QWidget* box, int spacing);

// A 16-point picture before a row's texts, drawn whenever it paints, so a tinted symbol
// follows the appearance.
class IgnoreRowIcon : public QWidget {
    Q_OBJECT
public:
    explicit IgnoreRowIcon(const QIcon& icon, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
};

}  // namespace morrowlake
