#pragma once
#include "engine/core/Result.h"

#include <string>

namespace eng {

/// A shared library opened while the program runs, for the device libraries (windows, input,
/// sound) that a headless run never touches: linked in, they would be mapped and relocated at
/// every start, with their whole dependency trees. Once open it stays loaded for the rest of the
/// process: the libraries start threads and leave exit handlers behind.
class RuntimeLibrary {
public:
    /// Opens `file` (a name the dynamic loader searches for, such as "libSDL2-2.0.so.0").
    static Result<RuntimeLibrary> Open(const char* file);

    /// Points `function` at the library's `symbol`, or at nothing when the library has none; the
    /// first symbol missing is kept for the error.
    template <typename Function>
    void Bind(const char* symbol, Function& function)
    {
        function = reinterpret_cast<Function>(Find(symbol));
        if (!function && missingSymbol.empty()) missingSymbol = symbol;
    }
    /// Fine unless a Bind found nothing: then an error naming the library and that symbol.
    Status Complete() const;

    const std::string& file() const { return fileName; }

private:
    RuntimeLibrary(void* opened, std::string name) : handle(opened), fileName(std::move(name)) {}
    void* Find(const char* symbol) const;

    void* handle = nullptr;
    std::string fileName;
    std::string missingSymbol;
};

} // namespace eng
