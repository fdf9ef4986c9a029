// Manifest reader and strict base64 on arbitrary bytes: no crash, no accepted
// manifest without a valid signature, and base64 that decodes re-encodes to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/manifest.hpp"

namespace {
// Any well-formed key: the fuzzer cannot forge its signature, so nothing may pass.
constexpr std::string_view kPublicKey = "dHzt7EmNzC9vK+zLELfYqlG6VeoFKxn4FxW4EvGn9T0=";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (brisane::read_manifest(text, kPublicKey).ok()) std::abort();

    if (const auto decoded = brisane::decode_base64(text)) {
        if (brisane::encode_base64(decoded->data(), decoded->size()) != text) std::abort();
    }
    if (const auto digest = brisane::parse_sha256_hex(text)) {
        if (brisane::to_hex(*digest) != text) std::abort();
    }
    return 0;
}
