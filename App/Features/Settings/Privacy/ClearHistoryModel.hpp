#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

#include "App/Shell/MainTask.hpp"
#include "App/Shell/Observed.hpp"
#include "Core/Events/HistoryRemovalRange.hpp"

namespace morrowlake {

// Clearing recent history as its menus show it: whether a clear runs, the outcome of the last
// one, and the clear itself. The owner keeps the values current and does the clearing; tests
// give their own. Main thread only.
class ClearHistoryModel : public QObject {
    Q_OBJECT
public:
    using Clear = std::function<MainTask<void>(HistoryRemovalRange)>;

    explicit ClearHistoryModel(Clear clear);

    Observed<bool> isClearing{[this] { Q_EMIT changed(); }, false};
    Observed<std::optional<std::string>> message{[this] { Q_EMIT changed(); }};

    // Never throws; the owner ignores a request while a clear runs.
    MainTask<void> clear(HistoryRemovalRange range) const;

Q_SIGNALS:
    void changed();

private:
    Clear clear_;
};

}  // namespace morrowlake
