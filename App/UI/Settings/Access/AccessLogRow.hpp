#pragma once

#include <QWidget>

#include "Access/AccessLogStore.hpp"

class QLabel;

namespace morrowlake {

// One read of the access log in the Access pane: when, which client, what it read and how many
// rows. The client and the action come from outside programs and show as plain text; the
// detail is not shown.
class AccessLogRow : public QWidget {
    Q_OBJECT
public:
    explicit AccessLogRow(AccessLogEntry entry, QWidget* parent = nullptr);

    const AccessLogEntry entry;

    QLabel* timeLabel() const { return time_; }
    QLabel* clientLabel() const { return client_; }
    QLabel* actionLabel() const { return action_; }
    QLabel* rowsLabel() const { return rows_; }

private:
    QLabel* time_;
    QLabel* client_;
    QLabel* action_;
    QLabel* rows_;
};

}  // namespace morrowlake
