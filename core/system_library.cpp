#include "core/system_library.hpp"

#include <dlfcn.h>

namespace brisane {

void* SymbolBinder::find(const char* name) {
    if (!missing_.empty()) return nullptr;
    dlerror();
    void* address = dlsym(library_, name);
    if (address == nullptr) {
        const char* text = dlerror();
        missing_ = text != nullptr ? text : std::string(name) + " has no address";
    }
    return address;
}

Outcome<void*> open_system_library(const char* soname) {
    // Every entry point is resolved now rather than on its first call, so a library
    // that opens is one that can run.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return Failure{std::string(soname) + " could not be loaded: " + dlerror()};
    }
    return library;
}

Failure give_up_system_library(void* library, const char* soname, const std::string& reason) {
    dlclose(library);
    return Failure{std::string(soname) + " could not be loaded: " + reason};
}

}  // namespace brisane
