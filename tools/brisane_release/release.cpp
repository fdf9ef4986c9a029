#include "tools/brisane_release/release.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "update/manifest.hpp"
#include "update/version_order.hpp"

namespace brisane::release {
namespace {

EVP_PKEY* raw(const std::shared_ptr<void>& key) {
    return static_cast<EVP_PKEY*>(key.get());
}

std::shared_ptr<void> own(EVP_PKEY* key) {
    return std::shared_ptr<void>(key, [](void* p) { EVP_PKEY_free(static_cast<EVP_PKEY*>(p)); });
}

std::string errno_text() {
    return std::strerror(errno);
}

}  // namespace

Outcome<SigningKey> SigningKey::generate() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (key == nullptr) return Failure{"cannot generate an Ed25519 key"};
    return SigningKey(own(key));
}

Outcome<SigningKey> SigningKey::load(const std::filesystem::path& file) {
    std::FILE* in = std::fopen(file.c_str(), "r");
    if (in == nullptr) return Failure{"cannot open " + file.string() + ": " + errno_text()};
    EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    if (key == nullptr) return Failure{file.string() + " holds no private key"};
    if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        return Failure{file.string() + " holds no Ed25519 key"};
    }
    return SigningKey(own(key));
}

Outcome<std::monostate> SigningKey::save(const std::filesystem::path& file) const {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0) return Failure{"cannot create " + file.string() + ": " + errno_text()};
    ::fchmod(fd, S_IRUSR | S_IWUSR);  // whatever the umask says
    std::FILE* out = ::fdopen(fd, "w");
    if (out == nullptr) {
        ::close(fd);
        return Failure{"cannot write " + file.string() + ": " + errno_text()};
    }
    const bool written =
        PEM_write_PrivateKey(out, raw(key_), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) return Failure{"cannot write " + file.string()};
    return std::monostate{};
}

std::string SigningKey::public_key_b64() const {
    std::uint8_t public_key[32];
    std::size_t length = sizeof public_key;
    EVP_PKEY_get_raw_public_key(raw(key_), public_key, &length);
    return encode_base64(public_key, length);
}

std::string SigningKey::sign_b64(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::uint8_t signature[64];
    std::size_t length = sizeof signature;
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, raw(key_));
    EVP_DigestSign(ctx.get(), signature, &length,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    return encode_base64(signature, length);
}

Outcome<PackageFacts> measure_package(const std::filesystem::path& package) {
    std::ifstream in(package, std::ios::binary);
    if (!in) return Failure{"cannot open " + package.string()};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    std::vector<char> buffer(1 << 16);
    PackageFacts facts;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto n = static_cast<std::size_t>(in.gcount());
        EVP_DigestUpdate(ctx.get(), buffer.data(), n);
        facts.size += n;
    }
    if (in.bad()) return Failure{"cannot read " + package.string()};
    Sha256Digest digest{};
    EVP_DigestFinal_ex(ctx.get(), digest.data(), nullptr);
    facts.sha256_hex = to_hex(digest);
    return facts;
}

Outcome<std::string> make_manifest(const PackageFacts& facts, const std::string& version,
                                   const std::string& url, const SigningKey& key) {
    if (auto readable = parse_release_version(version); !readable) return readable.failure();
    const std::string signature =
        key.sign_b64(signed_statement(version, facts.size, facts.sha256_hex));
    const nlohmann::json manifest = {{"brisane",
                                      {{"version", version},
                                       {"url", url},
                                       {"size", facts.size},
                                       {"sha256", facts.sha256_hex},
                                       {"signature", signature}}}};
    return manifest.dump(2) + "\n";
}

}  // namespace brisane::release
