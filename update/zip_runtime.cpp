// libzip, loaded the first time an update thread unpacks a package.
//
// Only the update's unpacking uses it, so it is not linked: these definitions stand in
// for the entry points the program calls and open the system's libzip on the first of
// them. Without it, no archive opens and every text says why.

// The stand-ins are hidden, which libzip's own marking of its declarations for export
// would contradict.
#define ZIP_EXTERN
#include <zip.h>

#include "core/system_library.hpp"
#include "update/update_libraries.hpp"

namespace {

// clang-format off
#define BRISANE_LIBZIP(X)                \
    X(zip_open)                          \
    X(zip_discard)                       \
    X(zip_get_num_entries)               \
    X(zip_get_name)                      \
    X(zip_stat_init)                     \
    X(zip_stat_index)                    \
    X(zip_file_get_external_attributes)  \
    X(zip_fopen_index)                   \
    X(zip_fread)                         \
    X(zip_fclose)                        \
    X(zip_strerror)                      \
    X(zip_file_strerror)                 \
    X(zip_error_init_with_code)          \
    X(zip_error_strerror)                \
    X(zip_error_fini)
// clang-format on

BRISANE_SYSTEM_LIBRARY(Libzip, libzip, BRISANE_LIBZIP, BRISANE_LIBZIP_SONAME);

constexpr int kFailed = -1;

}  // namespace

namespace brisane {

Outcome<std::monostate> libzip_available() {
    return libzip.available();
}

}  // namespace brisane

extern "C" {

// Without the library, no archive opens, for a reason zip_error_strerror() tells.
BRISANE_STAND_IN zip_t* zip_open(const char* path, int flags, int* error) {
    if (!libzip.available() && error != nullptr) *error = ZIP_ER_INTERNAL;
    return libzip.call(&Libzip::zip_open, nullptr, path, flags, error);
}

BRISANE_STAND_IN void zip_discard(zip_t* archive) {
    libzip.run(&Libzip::zip_discard, archive);
}

BRISANE_STAND_IN zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags) {
    return libzip.call(&Libzip::zip_get_num_entries, kFailed, archive, flags);
}

BRISANE_STAND_IN const char* zip_get_name(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    return libzip.call(&Libzip::zip_get_name, nullptr, archive, index, flags);
}

BRISANE_STAND_IN void zip_stat_init(zip_stat_t* stat) {
    libzip.run(&Libzip::zip_stat_init, stat);
}

BRISANE_STAND_IN int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags,
                                    zip_stat_t* stat) {
    return libzip.call(&Libzip::zip_stat_index, kFailed, archive, index, flags, stat);
}

BRISANE_STAND_IN int zip_file_get_external_attributes(zip_t* archive, zip_uint64_t index,
                                                      zip_flags_t flags, zip_uint8_t* system,
                                                      zip_uint32_t* attributes) {
    return libzip.call(&Libzip::zip_file_get_external_attributes, kFailed, archive, index, flags,
                       system, attributes);
}

BRISANE_STAND_IN zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index,
                                             zip_flags_t flags) {
    return libzip.call(&Libzip::zip_fopen_index, nullptr, archive, index, flags);
}

BRISANE_STAND_IN zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t length) {
    return libzip.call(&Libzip::zip_fread, kFailed, file, buffer, length);
}

BRISANE_STAND_IN int zip_fclose(zip_file_t* file) {
    return libzip.call(&Libzip::zip_fclose, ZIP_ER_INTERNAL, file);
}

BRISANE_STAND_IN const char* zip_strerror(zip_t* archive) {
    return libzip.describe(&Libzip::zip_strerror, archive);
}

BRISANE_STAND_IN const char* zip_file_strerror(zip_file_t* file) {
    return libzip.describe(&Libzip::zip_file_strerror, file);
}

BRISANE_STAND_IN void zip_error_init_with_code(zip_error_t* error, int code) {
    libzip.run(&Libzip::zip_error_init_with_code, error, code);
}

BRISANE_STAND_IN const char* zip_error_strerror(zip_error_t* error) {
    return libzip.describe(&Libzip::zip_error_strerror, error);
}

BRISANE_STAND_IN void zip_error_fini(zip_error_t* error) {
    libzip.run(&Libzip::zip_error_fini, error);
}

}  // extern "C"
