#pragma once

#include <functional>

namespace morrowlake {

// A value a control shows and changes, read from and written to its owner.
template <typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

}  // namespace morrowlake
