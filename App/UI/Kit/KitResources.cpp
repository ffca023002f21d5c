#include "App/UI/Kit/KitResources.hpp"

#include <QtCore/qglobal.h>

#include <mutex>

// Outside any namespace, as the resource's own registration function is.
static void registerKitResources() { Q_INIT_RESOURCE(MorrowlakeKit); }

namespace morrowlake {

void loadKitResources() {
    static std::once_flag once;
    std::call_once(once, registerKitResources);
}

}  // namespace morrowlake
