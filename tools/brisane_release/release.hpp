#pragma once
// The maker's side of the update signature: the signing key, and the manifest that
// announces a package. The private key stays with the maker and never enters the
// repository; the program carries only the public key.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "core/outcome.hpp"
#include "update/manifest.hpp"

namespace brisane::release {

class SigningKey {
  public:
    static Outcome<SigningKey> generate();
    // Never asks for a passphrase: an encrypted key file is refused as such.
    static Outcome<SigningKey> load(const std::filesystem::path& file);
    // PKCS#8 PEM readable by the owner only; an existing file is never overwritten. Written to a
    // temporary file beside `file` and moved into place whole, so a failed write (a full disk)
    // leaves no file behind to block the next attempt.
    Outcome<std::monostate> save(const std::filesystem::path& file) const;

    // Base64 of the raw 32-byte Ed25519 public key, as the program carries it.
    std::string public_key_b64() const;
    // Base64 of the 64-byte Ed25519 signature of `message`.
    std::string sign_b64(std::string_view message) const;

  private:
    explicit SigningKey(std::shared_ptr<void> key) : key_(std::move(key)) {}
    std::shared_ptr<void> key_;  // EVP_PKEY
};

struct PackageFacts {
    std::uint64_t size = 0;
    std::string sha256_hex;
};

// Size and SHA-256 of a package file, read in a stream; an empty file fails.
Outcome<PackageFacts> measure_package(const std::filesystem::path& package);

// Unpacks `package` into a temporary folder exactly as the program would and refuses it where the
// program would refuse it: a package that is no ZIP archive, holds two members on one path,
// expands too far, or lacks the installation layout at its top.
Outcome<std::monostate> check_package(const std::filesystem::path& package);

// Refuses what the program could not use: a version it would not offer (a control character,
// blanks around it, unreadable by release ordering) and an address that is not an https:// URL
// of a host, as UTF-8 text without blanks or control characters.
Outcome<std::monostate> check_announcement(const std::string& version, const std::string& url);

// How long a manifest holds by default, and at most, in days.
inline constexpr int kDefaultExpiryDays = 90;
inline constexpr int kMostExpiryDays = 3650;

// The number of days of "--expires DAYS": a whole number from 1 to kMostExpiryDays.
Outcome<int> read_expiry_days(const std::string& text);

// The manifest JSON for a measured package, signed by `key` twice: the full statement (with the
// address and the expiry `expires`) for this program, the short one for those before it; fails
// where check_announcement does.
Outcome<std::string> make_manifest(const PackageFacts& facts, const std::string& version,
                                   const std::string& url, const SigningKey& key,
                                   ManifestClock::time_point expires = ManifestClock::now() +
                                                                       std::chrono::days(
                                                                           kDefaultExpiryDays));

}  // namespace brisane::release
