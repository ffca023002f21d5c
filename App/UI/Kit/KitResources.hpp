#pragma once

namespace morrowlake {

// The icons and fonts compiled into the views' library. Registered explicitly: a static
// library's resource object is otherwise dropped by the linker, as nothing names it.
void loadKitResources();

}  // namespace morrowlake
