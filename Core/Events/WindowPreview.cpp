#include "Core/Events/WindowPreview.hpp"

#include "Core/Events/Trim.hpp"

namespace morrowlake {

WindowPreview WindowPreview::needsAccessibility() {
    return {};
}

WindowPreview WindowPreview::make(const std::optional<WindowSample>& sample, const IgnoreRules& rules,
                                  bool isPermitted) {
    if (!isPermitted) return needsAccessibility();
    WindowPreview preview;
    preview.isPermitted = true;
    if (!sample) return preview;
    preview.hasWindow = true;
    preview.app = sample->app;
    preview.bundleID = sample->bundleID;
    Visibility visibility = rules.evaluate(*sample);
    preview.hidden = visibility.hiddenReason;
    if (visibility.isVisible()) preview.storedTitle = Trim::title(sample->title);
    return preview;
}

}  // namespace morrowlake
