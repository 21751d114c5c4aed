/*
 * Keeps one process-wide GLApi pointer that is null until a caller installs an implementation;
 * GL() then falls back to a shared default instance, while the recorder's queries search its calls
 * in the order they were made.
 */
#include "render/GLDispatch.h"

namespace {

GLApi& LibraryApi() {
    static GLApi api;
    return api;
}

GLApi*& Current() {
    static GLApi* api = nullptr;
    return api;
}

} // namespace

GLApi& GL() {
    GLApi* api = Current();
    return api ? *api : LibraryApi();
}

void SetGLApi(GLApi* api) {
    Current() = api;
}

std::size_t RecordingGLApi::Count(const std::string& name) const {
    std::size_t n = 0;
    for (const GLCall& c : calls)
        if (c.name == name) ++n;
    return n;
}

std::vector<GLCall> RecordingGLApi::CompiledInto(GLuint list) const {
    std::vector<GLCall> out;
    bool inside = false;
    for (const GLCall& c : calls) {
        if (!inside) {
            inside = c.name == "NewList" && !c.args.empty() && c.args[0] == list;
            continue;
        }
        // The first EndList stops the walk, so a later recompile of the list is left out.
        if (c.name == "EndList") break;
        out.push_back(c);
    }
    return out;
}
