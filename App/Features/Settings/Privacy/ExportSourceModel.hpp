#pragma once

#include <QObject>

#include <functional>

#include "App/Features/Settings/Privacy/ExportModel.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// What an export reads outside its own session: the sources of a run (taken when it starts),
// whether the database is open (the owner keeps it current) and the time, for the latest day
// that may be picked. Tests give their own. Main thread only.
class ExportSourceModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<ExportModel::Sources()> sources;
        std::function<Instant()> now;
    };

    explicit ExportSourceModel(Services services);

    ExportModel::Sources sources() const { return services_.sources(); }
    Instant now() const { return services_.now(); }
    bool isDatabaseOpen() const { return isDatabaseOpen_; }
    void setIsDatabaseOpen(bool value);

Q_SIGNALS:
    void changed();

private:
    Services services_;
    bool isDatabaseOpen_ = false;
};

}  // namespace morrowlake
