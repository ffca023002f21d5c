#include "Core/Foundation/MorrowlakeError.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace morrowlake {

std::string describe(const std::exception_ptr& failure, std::string_view fallback) {
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            const char* text = error.what();
            if (text && *text) return text;
        } catch (...) {
        }
    }
    return std::string(fallback);
}

std::string describeType(const std::exception_ptr& failure) {
    if (!failure) return "unknown";
    const std::type_info* type = nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        type = abi::__cxa_current_exception_type();
    }
    if (!type) return "unknown";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                    std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type->name();
    constexpr std::string_view ours = "morrowlake::";
    if (name.compare(0, ours.size(), ours) == 0) name.erase(0, ours.size());
    return name;
}

}  // namespace morrowlake
