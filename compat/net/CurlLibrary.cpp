/*
 * Opens libcurl at run time and hands out a table of its functions, filled once by the first call
 * to Library; later calls get the same pointer, or the same null after a failure.
 */
#include "compat/net/CurlLibrary.h"

#include <dlfcn.h>

namespace compat::net::curl {

namespace {

template <class F> bool Find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

} // namespace

const Api* Library() {
    static const Api* const api = []() -> const Api* {
        // RTLD_NOW makes a library with unresolved symbols fail here, not in the middle of a
        // transfer.
        void* library = ::dlopen(VERANTH_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static Api found;
        const bool all = Find(library, "curl_global_init", found.global_init) &&
                         Find(library, "curl_easy_init", found.easy_init) &&
                         Find(library, "curl_easy_cleanup", found.easy_cleanup) &&
                         Find(library, "curl_easy_reset", found.easy_reset) &&
                         Find(library, "curl_easy_setopt", found.easy_setopt) &&
                         Find(library, "curl_easy_getinfo", found.easy_getinfo) &&
                         Find(library, "curl_easy_perform", found.easy_perform) &&
                         Find(library, "curl_easy_strerror", found.easy_strerror) &&
                         Find(library, "curl_slist_append", found.slist_append) &&
                         Find(library, "curl_slist_free_all", found.slist_free_all);
        // Global set-up runs only when every name was found, and a failed set-up counts as no
        // library.
        if (!all || found.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        return &found;
    }();
    return api;
}

} // namespace compat::net::curl
