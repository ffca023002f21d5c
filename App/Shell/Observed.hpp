#pragma once

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace morrowlake {

// A field the views observe: assigning an equal value notifies nobody. A value without `==`
// (a rendered timeline, a place grid) cannot be compared, so every assignment notifies.
template <typename T>
class Observed {
public:
    explicit Observed(std::function<void()> notify, T value = T{}) : value_(std::move(value)), notify_(std::move(notify)) {}
    Observed(const Observed&) = delete;
    Observed& operator=(const Observed&) = delete;

    Observed& operator=(const T& value) {
        if (isSame(value)) return *this;
        value_ = value;
        notify_();
        return *this;
    }
    Observed& operator=(T&& value) {
        if (isSame(value)) return *this;
        value_ = std::move(value);
        notify_();
        return *this;
    }
    // Back to the empty value (for an optional: nothing).
    void reset() { *this = T{}; }
    const T& get() const { return value_; }
    operator const T&() const { return value_; }
    // `if (box.token)` as with the optional itself.
    explicit operator bool() const
        requires(!std::is_same_v<T, bool> && std::is_constructible_v<bool, const T&>)
    {
        return static_cast<bool>(value_);
    }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }
    friend bool operator==(const Observed& observed, const T& value)
        requires std::equality_comparable<T>
    {
        return observed.value_ == value;
    }

private:
    bool isSame(const T& value) const {
        if constexpr (std::equality_comparable<T>) {
            return value_ == value;
        } else {
            return false;
        }
    }

    T value_;
    std::function<void()> notify_;
};

}  // namespace morrowlake
