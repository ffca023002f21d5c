#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace morrowlake {

// The collapsible group of an exclusion list: its title and size on the label row, and when
// open the list's content with its hint under it. The open state is the editor's; this only
// reports a click on the label row.
class IgnoreDisclosure : public QWidget {
    Q_OBJECT
public:
    // Takes `content`.
    IgnoreDisclosure(const QString& title, const QString& hint, QWidget* content, QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setCount(int count);
    bool isExpanded() const { return isExpanded_; }
    void setExpanded(bool expanded);

    QToolButton* toggle() const { return toggle_; }
    QLabel* countLabel() const { return count_; }
    QWidget* body() const { return body_; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    void showExpanded();

    QString title_;
    bool isExpanded_ = false;
    QToolButton* toggle_;
    QLabel* count_;
    QWidget* body_;
};

// The chevron of a collapsible group, pointing down while open.
void showDisclosureChevron(QToolButton* toggle, bool expanded);

}  // namespace morrowlake
