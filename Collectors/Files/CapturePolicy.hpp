#pragma once

namespace morrowlake {

// The file collector's two vetting switches.
struct CapturePolicy {
    // At start, chosen roots that are missing (and, with the switch below, temporary ones)
    // are left out.
    bool vetsRoots = false;
    // Temporary locations are refused as roots and nothing inside one is recorded.
    bool refusesTemporaryLocations = false;

    // Vets roots; refuses temporary locations unless the process environment allows them
    // (read anew at every call).
    static CapturePolicy live();
    // Both switches off.
    static CapturePolicy unchecked() { return {}; }

    bool operator==(const CapturePolicy&) const = default;
};

}  // namespace morrowlake
