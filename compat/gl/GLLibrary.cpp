#include "compat/gl/GLLibrary.h"

#include <dlfcn.h>

#include <cstring>

namespace compat::gl {

namespace {

void* Mesa() {
    static void* const handle = ::dlopen(VERANTH_OSMESA_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    return handle;
}

void* Glu() {
    // GLU's OpenGL names bind when it is opened: OSMesa has to be in the lookup order by then.
    static void* const handle = Mesa() ? ::dlopen(VERANTH_GLU_LIBRARY, RTLD_NOW | RTLD_LOCAL) : nullptr;
    return handle;
}

} // namespace

void* Symbol(const char* name) {
    void* library = std::strncmp(name, "glu", 3) == 0 ? Glu() : Mesa();
    return library ? ::dlsym(library, name) : nullptr;
}

bool MesaAvailable() {
    return Mesa() != nullptr;
}

} // namespace compat::gl
