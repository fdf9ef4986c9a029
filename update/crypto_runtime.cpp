// libcrypto, loaded the first time an update thread needs it.
//
// Only the update threads use it (the manifest's signature, the package's digest), so
// it is not linked: these definitions stand in for the entry points the program calls
// and open the system's libcrypto on the first of them. Without it, every one answers
// a failure, never a success: no signature verifies, no digest matches.

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "core/system_library.hpp"
#include "update/update_libraries.hpp"

namespace {

// clang-format off
#define BRISANE_LIBCRYPTO(X)        \
    X(CRYPTO_memcmp)                \
    X(EVP_MD_CTX_new)               \
    X(EVP_MD_CTX_free)              \
    X(EVP_sha256)                   \
    X(EVP_DigestInit_ex)            \
    X(EVP_DigestUpdate)             \
    X(EVP_DigestFinal_ex)           \
    X(EVP_PKEY_new_raw_public_key)  \
    X(EVP_PKEY_free)                \
    X(EVP_DigestVerifyInit)         \
    X(EVP_DigestVerify)
// clang-format on

BRISANE_SYSTEM_LIBRARY(Libcrypto, libcrypto, BRISANE_LIBCRYPTO, BRISANE_LIBCRYPTO_SONAME);

// libcrypto's own answer for a failed step.
constexpr int kFailed = 0;

}  // namespace

namespace brisane {

Outcome<std::monostate> libcrypto_available() {
    return libcrypto.available();
}

}  // namespace brisane

extern "C" {

// Without the library, two digests never compare equal.
BRISANE_STAND_IN int CRYPTO_memcmp(const void* a, const void* b, size_t length) {
    return libcrypto.call(&Libcrypto::CRYPTO_memcmp, 1, a, b, length);
}

BRISANE_STAND_IN EVP_MD_CTX* EVP_MD_CTX_new(void) {
    return libcrypto.call(&Libcrypto::EVP_MD_CTX_new, nullptr);
}

BRISANE_STAND_IN void EVP_MD_CTX_free(EVP_MD_CTX* context) {
    libcrypto.run(&Libcrypto::EVP_MD_CTX_free, context);
}

BRISANE_STAND_IN const EVP_MD* EVP_sha256(void) {
    return libcrypto.call(&Libcrypto::EVP_sha256, nullptr);
}

BRISANE_STAND_IN int EVP_DigestInit_ex(EVP_MD_CTX* context, const EVP_MD* type, ENGINE* engine) {
    return libcrypto.call(&Libcrypto::EVP_DigestInit_ex, kFailed, context, type, engine);
}

BRISANE_STAND_IN int EVP_DigestUpdate(EVP_MD_CTX* context, const void* data, size_t count) {
    return libcrypto.call(&Libcrypto::EVP_DigestUpdate, kFailed, context, data, count);
}

BRISANE_STAND_IN int EVP_DigestFinal_ex(EVP_MD_CTX* context, unsigned char* digest,
                                        unsigned int* length) {
    return libcrypto.call(&Libcrypto::EVP_DigestFinal_ex, kFailed, context, digest, length);
}

BRISANE_STAND_IN EVP_PKEY* EVP_PKEY_new_raw_public_key(int type, ENGINE* engine,
                                                       const unsigned char* key, size_t length) {
    return libcrypto.call(&Libcrypto::EVP_PKEY_new_raw_public_key, nullptr, type, engine, key,
                          length);
}

BRISANE_STAND_IN void EVP_PKEY_free(EVP_PKEY* key) {
    libcrypto.run(&Libcrypto::EVP_PKEY_free, key);
}

BRISANE_STAND_IN int EVP_DigestVerifyInit(EVP_MD_CTX* context, EVP_PKEY_CTX** key_context,
                                          const EVP_MD* type, ENGINE* engine, EVP_PKEY* key) {
    return libcrypto.call(&Libcrypto::EVP_DigestVerifyInit, kFailed, context, key_context, type,
                          engine, key);
}

BRISANE_STAND_IN int EVP_DigestVerify(EVP_MD_CTX* context, const unsigned char* signature,
                                      size_t signature_length, const unsigned char* message,
                                      size_t message_length) {
    return libcrypto.call(&Libcrypto::EVP_DigestVerify, kFailed, context, signature,
                          signature_length, message, message_length);
}

}  // extern "C"
