#include "Collectors/Files/CapturePolicy.hpp"

#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

CapturePolicy CapturePolicy::live() {
    return CapturePolicy{true, !AppPaths::allowsTemporaryRoots(processEnvironment())};
}

}  // namespace morrowlake
