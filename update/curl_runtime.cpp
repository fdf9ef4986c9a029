// libcurl, loaded the first time the program calls into it.
//
// Linked directly, libcurl and the few dozen libraries it brings with it are
// loaded and relocated before main() runs, a cost every start would pay on the
// UI thread although only the update threads ever use them. These definitions
// stand in for the few libcurl entry points the program uses: the first call,
// made on an update thread, loads the system's libcurl and initialises it once.

#include <curl/curl.h>

#include <cstdarg>

#include "core/system_library.hpp"

namespace {

// clang-format off
#define BRISANE_LIBCURL(X)  \
    X(curl_global_init)     \
    X(curl_easy_init)       \
    X(curl_easy_setopt)     \
    X(curl_easy_perform)    \
    X(curl_easy_cleanup)    \
    X(curl_easy_getinfo)    \
    X(curl_easy_strerror)
// clang-format on

struct Libcurl;

// Initialised once here, under the library's once-flag, before any handle exists.
bool start_libcurl(const Libcurl& entry_points);

BRISANE_SYSTEM_LIBRARY(Libcurl, libcurl, BRISANE_LIBCURL, BRISANE_LIBCURL_SONAME, start_libcurl);

bool start_libcurl(const Libcurl& entry_points) {
    return entry_points.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

}  // namespace

// The entry points keep libcurl's own signatures, whose last named parameter is an
// enumeration; its values are int-sized, so va_start sees no promotion.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

BRISANE_STAND_IN CURLcode curl_global_init(long) {
    return libcurl.available() ? CURLE_OK : CURLE_FAILED_INIT;
}

BRISANE_STAND_IN CURL* curl_easy_init(void) {
    return libcurl.call(&Libcurl::curl_easy_init, nullptr);
}

// The option's number tells the type of its one argument, as libcurl itself reads it.
BRISANE_STAND_IN CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    constexpr auto setopt = &Libcurl::curl_easy_setopt;
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = libcurl.call(setopt, CURLE_FAILED_INIT, handle, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = libcurl.call(setopt, CURLE_FAILED_INIT, handle, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        // Function pointers travel as such; all of them share one representation.
        result = libcurl.call(setopt, CURLE_FAILED_INIT, handle, option, va_arg(args, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = libcurl.call(setopt, CURLE_FAILED_INIT, handle, option, va_arg(args, curl_off_t));
    } else {
        result = libcurl.call(setopt, CURLE_FAILED_INIT, handle, option, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

BRISANE_STAND_IN CURLcode curl_easy_perform(CURL* handle) {
    return libcurl.call(&Libcurl::curl_easy_perform, CURLE_FAILED_INIT, handle);
}

BRISANE_STAND_IN void curl_easy_cleanup(CURL* handle) {
    libcurl.run(&Libcurl::curl_easy_cleanup, handle);
}

// Every information item is read through one pointer.
BRISANE_STAND_IN CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    va_list args;
    va_start(args, info);
    void* target = va_arg(args, void*);
    va_end(args);
    return libcurl.call(&Libcurl::curl_easy_getinfo, CURLE_FAILED_INIT, handle, info, target);
}

BRISANE_STAND_IN const char* curl_easy_strerror(CURLcode code) {
    return libcurl.describe(&Libcurl::curl_easy_strerror, code);
}

}  // extern "C"
