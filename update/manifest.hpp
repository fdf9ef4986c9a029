#pragma once
// The update manifest and the signature that makes its package trustworthy.
//
// The maker signs, with Ed25519, the statement
//   "brisane-update-2\nversion={version}\nsize={size}\nsha256={sha256}\nurl={url}\n"
//   "expires={expires}\n"
// and publishes size, digest, expiry ("expires", UTC as 2027-04-05T12:00:00Z) and that
// signature ("full_signature") beside "version" and "url" in the manifest's "brisane"
// object. The version is signed so that an old signed package can never be presented as a
// newer one, the address so that a server cannot send every client elsewhere, and the expiry
// so that an old manifest cannot be served for ever. The manifest also carries "signature",
// of the statement programs before this one verify (version, size and digest only), so that
// they still take the update that brings them this check; this program ignores it and refuses
// a manifest without the full signature.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/outcome.hpp"
#include "update/http_client.hpp"

namespace brisane {

using Sha256Digest = std::array<std::uint8_t, 32>;

// What a download must deliver, taken from a verified manifest.
struct PackageReference {
    std::string url;
    std::uint64_t size = 0;
    Sha256Digest sha256{};
};

struct UpdateOffer {
    std::string version;  // exactly as the manifest gives it
    PackageReference package;
};

// Upper bound of a manifest body; anything longer is not ours.
inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;

// Limits for fetching the manifest: 10 s to connect and for each wait for data, and
// 30 s for the whole answer, so that a server trickling bytes cannot hold the check.
HttpSettings manifest_http_settings(const std::string& ca_file);

// The exact bytes the maker's key signs for the programs before this one ("signature").
std::string signed_statement(std::string_view version, std::uint64_t size,
                             std::string_view sha256_hex);

// The exact bytes the maker's key signs for this program ("full_signature").
std::string full_statement(std::string_view version, std::uint64_t size,
                           std::string_view sha256_hex, std::string_view url,
                           std::string_view expires);

using ManifestClock = std::chrono::system_clock;

// The expiry's text, to the second in UTC ("2027-04-05T12:00:00Z"), and back; nothing for any
// other text. Held in whole seconds: the system clock's own unit reaches only to 2262, and the
// text, read before the signature is checked, may name any year up to 9999.
using ManifestExpiry = std::chrono::sys_seconds;
std::string expiry_text(ManifestExpiry expires);
std::optional<ManifestExpiry> read_expiry(std::string_view text);

// What a correctly signed manifest whose expiry has passed (at `now`) is.
inline constexpr std::string_view kExpiredManifest = "The update information has expired";

// Reads the manifest body and verifies its full signature with `public_key_b64` (base64 of
// the raw 32-byte Ed25519 key). Fails on anything that is not a complete, correctly signed
// announcement, and with kExpiredManifest on one that has expired at `now`.
Outcome<UpdateOffer> read_manifest(std::string_view body, std::string_view public_key_b64,
                                   ManifestClock::time_point now = ManifestClock::now());

// The program's two tests of an announced version before it offers it: no control character
// (read_manifest refuses the manifest) and readable by release ordering (the check ignores an
// unreadable one). The failure says which, without repeating the text.
Outcome<std::monostate> check_announced_version(std::string_view version);

// Strict standard base64 (with padding); fails on anything else.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);
std::string encode_base64(const std::uint8_t* data, std::size_t size);

std::string to_hex(const Sha256Digest& digest);
// Exactly 64 lowercase hex digits.
std::optional<Sha256Digest> parse_sha256_hex(std::string_view text);

// True when `signature` is a valid Ed25519 signature of `message` by `public_key`.
bool verify_ed25519(const std::vector<std::uint8_t>& public_key,
                    const std::vector<std::uint8_t>& signature, std::string_view message);

}  // namespace brisane
