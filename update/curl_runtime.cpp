// libcurl, loaded the first time the program calls into it.
//
// Linked directly, libcurl and the few dozen libraries it brings with it are
// loaded and relocated before main() runs, a cost every start would pay on the
// UI thread although only the update threads ever use them. These definitions
// stand in for the few libcurl entry points the program uses: the first call,
// made on an update thread, loads the system's libcurl and initialises it once.

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

namespace {

struct CurlApi {
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    bool loaded = false;
};

template <typename F>
bool bind(void* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

const CurlApi& curl_api() {
    static CurlApi api;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        CurlApi found;
        const bool complete =
            bind(library, "curl_global_init", found.global_init) &&
            bind(library, "curl_easy_init", found.easy_init) &&
            bind(library, "curl_easy_setopt", found.easy_setopt) &&
            bind(library, "curl_easy_perform", found.easy_perform) &&
            bind(library, "curl_easy_cleanup", found.easy_cleanup) &&
            bind(library, "curl_easy_getinfo", found.easy_getinfo) &&
            bind(library, "curl_easy_strerror", found.easy_strerror);
        // Initialised once here, under the once-flag, before any handle exists.
        if (!complete || found.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
        found.loaded = true;
        api = found;
    });
    return api;
}

}  // namespace

// The entry points keep libcurl's own signatures, whose last named parameter is an
// enumeration; its values are int-sized, so va_start sees no promotion.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long) {
    return curl_api().loaded ? CURLE_OK : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    const CurlApi& api = curl_api();
    return api.loaded ? api.easy_init() : nullptr;
}

// The option's number tells the type of its one argument, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    const CurlApi& api = curl_api();
    if (!api.loaded) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = api.easy_setopt(handle, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = api.easy_setopt(handle, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        // Function pointers travel as such; all of them share one representation.
        result = api.easy_setopt(handle, option, va_arg(args, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = api.easy_setopt(handle, option, va_arg(args, curl_off_t));
    } else {
        result = api.easy_setopt(handle, option, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

CURLcode curl_easy_perform(CURL* handle) {
    const CurlApi& api = curl_api();
    return api.loaded ? api.easy_perform(handle) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* handle) {
    const CurlApi& api = curl_api();
    if (api.loaded) api.easy_cleanup(handle);
}

// Every information item is read through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    const CurlApi& api = curl_api();
    if (!api.loaded) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void* target = va_arg(args, void*);
    va_end(args);
    return api.easy_getinfo(handle, info, target);
}

const char* curl_easy_strerror(CURLcode code) {
    const CurlApi& api = curl_api();
    return api.loaded ? api.easy_strerror(code) : "libcurl could not be loaded";
}

}  // extern "C"
