/*
 * Opens a shared library through the dynamic loader and looks up its symbols, reporting a failed
 * open or the first symbol not found as an Error that names the library.
 */
#include "engine/core/RuntimeLibrary.h"

#include <dlfcn.h>

namespace eng {

Result<RuntimeLibrary> RuntimeLibrary::Open(const char* file)
{
    // RTLD_NOW resolves the library's undefined functions here, so one that cannot be found fails
    // the open rather than a later call.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return Error{Error::Kind::Missing, file, 0, why ? why : "cannot be loaded"};
    }
    return RuntimeLibrary(handle, file);
}

void* RuntimeLibrary::Find(const char* symbol) const { return dlsym(handle, symbol); }

Status RuntimeLibrary::Complete() const
{
    if (missingSymbol.empty()) return {};
    return Error{Error::Kind::Invalid, fileName, 0, "has no " + missingSymbol + " (too old a version?)"};
}

} // namespace eng
