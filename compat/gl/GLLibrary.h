// OSMesa and GLU are opened by the first call that needs them rather than linked, so that a run that never
// draws (a page saved, a data-only page, the help) maps none of Mesa's libraries: its software renderer
// brings a compiler of some 55 MiB resident. OSMesa is opened into the process's lookup order, ahead of GLU,
// so that GLU's own OpenGL calls (spheres, cylinders, the tessellator's output) reach OSMesa too.
#pragma once

namespace compat::gl {

// The entry point `name` of OSMesa (gl..., OSMesa...) or GLU (glu...), opening its library the first time;
// null when the library cannot be opened or has no such name.
void* Symbol(const char* name);
// Whether OSMesa can be opened (it is, by this call, when it was not yet).
bool MesaAvailable();

template <class F> F Function(const char* name) {
    return reinterpret_cast<F>(Symbol(name));
}

} // namespace compat::gl

// The library's function `fn`, a name GL/gl.h, GL/glu.h or GL/osmesa.h declares, looked up once for each
// place that calls it; null when it cannot be had.
#define VERANTH_GL_FUNCTION(fn)                                                                              \
    ([] {                                                                                                    \
        static const auto function = ::compat::gl::Function<decltype(&::fn)>(#fn);                           \
        return function;                                                                                     \
    }())
