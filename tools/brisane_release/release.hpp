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

namespace brisane::release {

class SigningKey {
  public:
    static Outcome<SigningKey> generate();
    static Outcome<SigningKey> load(const std::filesystem::path& file);
    // PKCS#8 PEM readable by the owner only; an existing file is never overwritten.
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

// Size and SHA-256 of a package file, read in a stream.
Outcome<PackageFacts> measure_package(const std::filesystem::path& package);

// The manifest JSON for a measured package, signed by `key`; fails on a version the
// program could not order.
Outcome<std::string> make_manifest(const PackageFacts& facts, const std::string& version,
                                   const std::string& url, const SigningKey& key);

}  // namespace brisane::release
