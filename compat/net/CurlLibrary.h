// libcurl, opened by the first transfer rather than linked: the library and the thirty-odd it brings (TLS,
// SSH, directory and name services) stay out of every run that fetches nothing. The functions have the
// library's own signatures; easy_init answers null when the library cannot be opened, and every other call
// is made only with a handle or list that came from it.
#pragma once

#include <curl/curl.h>

namespace compat::net::curl {

struct Api {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_reset) easy_reset;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

// The library's functions, its global set-up done once; null when it cannot be opened or lacks one of them.
const Api* Library();

inline CURL* easy_init() {
    const Api* api = Library();
    return api ? api->easy_init() : nullptr;
}
inline void easy_cleanup(CURL* c) {
    Library()->easy_cleanup(c);
}
inline void easy_reset(CURL* c) {
    Library()->easy_reset(c);
}
template <class... A> CURLcode easy_setopt(CURL* c, CURLoption option, A... value) {
    return Library()->easy_setopt(c, option, value...);
}
template <class... A> CURLcode easy_getinfo(CURL* c, CURLINFO info, A... out) {
    return Library()->easy_getinfo(c, info, out...);
}
inline CURLcode easy_perform(CURL* c) {
    return Library()->easy_perform(c);
}
inline const char* easy_strerror(CURLcode code) {
    return Library()->easy_strerror(code);
}
inline curl_slist* slist_append(curl_slist* list, const char* text) {
    const Api* api = Library();
    return api ? api->slist_append(list, text) : nullptr;
}
inline void slist_free_all(curl_slist* list) {
    if (list) Library()->slist_free_all(list);
}

} // namespace compat::net::curl
