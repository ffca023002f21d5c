#include "App/UI/Snapshot/SnapshotDriver.hpp"

namespace morrowlake {

SnapshotDriver& SnapshotDriver::shared() {
    static SnapshotDriver* driver = new SnapshotDriver();
    return *driver;
}

}  // namespace morrowlake
