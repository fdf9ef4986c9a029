#include "tools/brisane_release/release.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "update/manifest.hpp"
#include "update/unpack.hpp"

namespace brisane::release {
namespace {

EVP_PKEY* raw(const std::shared_ptr<void>& key) {
    return static_cast<EVP_PKEY*>(key.get());
}

// Takes ownership of `key`. The deleter is stored with the pointer, so the header needs no OpenSSL
// type; copies of a SigningKey share one EVP_PKEY, which the last of them frees.
std::shared_ptr<void> own(EVP_PKEY* key) {
    return std::shared_ptr<void>(key, [](void* p) { EVP_PKEY_free(static_cast<EVP_PKEY*>(p)); });
}

std::string errno_text() {
    return std::strerror(errno);
}

// For an error number saved earlier, since cleanup calls such as close and unlink may change errno
// before the message is built.
std::string errno_text(int error) {
    return std::strerror(error);
}

// Moves `from` to `to` unless `to` exists, atomically: link-and-unlink where the file system
// cannot rename without replacing.
int move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL means the file system lacks the no-replace flag, ENOSYS that the kernel lacks the
    // call. Other errors, such as EEXIST for a taken name, are final and go to the caller.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // link also fails with EEXIST when `to` exists, so the fallback does not overwrite either.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

// A moved file survives a power cut only once its folder is written out too.
void sync_folder(const std::filesystem::path& folder) {
    // A bare file name such as "maker.pem" has an empty parent path, which stands for the current
    // folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    // Not reported as a failure: the key file already has its final name by now.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Without a cipher or passphrase the PEM comes out unencrypted, the form load() accepts.
Outcome<std::string> pem_of(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new(BIO_s_mem()), &BIO_free);
    if (!memory ||
        PEM_write_bio_PrivateKey(memory.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return Failure{"cannot encode the key"};
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(memory.get(), &data);
    // BIO_get_mem_data only points into the BIO's own buffer, so the bytes are copied before the
    // BIO is freed on return.
    return std::string(data, static_cast<std::size_t>(size));
}

// Returns 0 or an errno value. write may take only a part: of 120 bytes it may accept 100, and the
// next round offers the remaining 20. A write of zero bytes counts as a full disk, so the loop
// cannot spin.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Writes `bytes` to a fresh owner-only file in `folder`; its path, or the failure.
Outcome<std::filesystem::path> write_temporary(const std::filesystem::path& folder,
                                               std::string_view bytes) {
    // The file lies in the target's own folder because neither rename nor link works across file
    // systems. mkstemp replaces the X's inside `name`, which then holds the real path.
    std::string name = (folder.empty() ? std::filesystem::path(".") : folder) / ".key-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return Failure{"cannot create a file in " + folder.string() + ": " + errno_text()};
    ::fchmod(fd, S_IRUSR | S_IWUSR);  // whatever the umask says
    int error = write_all(fd, bytes);
    // Synced before the caller moves it, so that the final name does not come to stand for
    // contents that were never written out. The first error is the one kept; close still runs
    // after it.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return std::filesystem::path(name);
    ::unlink(name.c_str());
    return Failure{"cannot write " + name + ": " + errno_text(error)};
}

// The passphrase callback: notes that the key is encrypted and supplies none, so the library
// never falls back to asking on the terminal.
int refuse_passphrase(char*, int, int, void* encrypted) {
    *static_cast<bool*>(encrypted) = true;
    // A negative result makes the PEM read fail. load() then sees a null key and uses the flag to
    // tell an encrypted file from one without a key.
    return -1;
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
    bool encrypted = false;
    EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, refuse_passphrase, &encrypted);
    std::fclose(in);
    if (key == nullptr && encrypted) {
        return Failure{file.string() + " is encrypted; the signing key must be stored unencrypted"};
    }
    if (key == nullptr) return Failure{file.string() + " holds no private key"};
    if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        // No shared_ptr owns the key yet, so this path must free it by hand.
        EVP_PKEY_free(key);
        return Failure{file.string() + " holds no Ed25519 key"};
    }
    return SigningKey(own(key));
}

Outcome<std::monostate> SigningKey::save(const std::filesystem::path& file) const {
    Outcome<std::string> pem = pem_of(raw(key_));
    if (!pem) return pem.failure();
    const std::filesystem::path folder = file.parent_path();
    const Outcome<std::filesystem::path> written = write_temporary(folder, *pem);
    // Wipes the private key's text from memory as soon as it has been written, and before the
    // failure check so that both paths pass through it. This is why `pem` is not const.
    OPENSSL_cleanse(pem.value().data(), pem.value().size());
    if (!written) return written.failure();
    if (const int error = move_without_replacing(*written, file); error != 0) {
        ::unlink(written->c_str());
        return Failure{"cannot create " + file.string() + ": " + errno_text(error)};
    }
    sync_folder(folder);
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
    // The digest type stays null because Ed25519 does its own hashing; OpenSSL signs with it only
    // in one call over the whole message, not in updates.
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
    // The last, short read sets eofbit and failbit, yet gcount still tells how many bytes arrived.
    // A file of 150000 bytes comes in as 65536, 65536 and 18928.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto n = static_cast<std::size_t>(in.gcount());
        EVP_DigestUpdate(ctx.get(), buffer.data(), n);
        facts.size += n;
    }
    // Only bad() marks a read error here, as failbit is also set at a normal end of file.
    if (in.bad()) return Failure{"cannot read " + package.string()};
    if (facts.size == 0) return Failure{"the package " + package.string() + " is empty"};
    Sha256Digest digest{};
    EVP_DigestFinal_ex(ctx.get(), digest.data(), nullptr);
    facts.sha256_hex = to_hex(digest);
    return facts;
}

Outcome<std::monostate> check_package(const std::filesystem::path& package) {
    std::string scratch =
        (std::filesystem::temp_directory_path() / "brisane-release-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr) {
        return Failure{"cannot create a folder to unpack " + package.string() +
                       " in: " + errno_text()};
    }
    // The package goes into a subfolder that does not exist yet, inside a fresh folder that
    // mkdtemp made for this run alone.
    const std::filesystem::path staging = std::filesystem::path(scratch) / "temp_update";
    auto staged = extract_package(package, staging);
    if (staged) {
        // A Windows installation hands over through cmd.exe and needs no stand-in for it.
        staged = check_package_layout(staging, holds_windows_program(staging)
                                                   ? PackagePlatform::windows
                                                   : PackagePlatform::this_one);
    }
    std::error_code ignored;
    // Removed before the verdict is returned, whichever it is. A failure to clean up is ignored,
    // so it does not change the answer about the package.
    std::filesystem::remove_all(scratch, ignored);
    if (!staged) return Failure{"refusing to sign " + package.string() + ": " + staged.message()};
    return std::monostate{};
}

Outcome<int> read_expiry_days(const std::string& text) {
    int days = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    if (error != std::errc() || end != text.data() + text.size() || days < 1 ||
        days > kMostExpiryDays) {
        return Failure{"--expires takes a whole number of days from 1 to " +
                       std::to_string(kMostExpiryDays)};
    }
    return days;
}

Outcome<std::string> make_manifest(const PackageFacts& facts, const std::string& version,
                                   const std::string& url, const SigningKey& key,
                                   ManifestClock::time_point expires) {
    if (auto usable = check_announcement(version, url); !usable) return usable.failure();
    const std::string expires_text = expiry_text(std::chrono::floor<std::chrono::seconds>(expires));
    const std::string signature =
        key.sign_b64(signed_statement(version, facts.size, facts.sha256_hex));
    const std::string full_signature =
        key.sign_b64(full_statement(version, facts.size, facts.sha256_hex, url, expires_text));
    const nlohmann::json manifest = {{"brisane",
                                      {{"version", version},
                                       {"url", url},
                                       {"size", facts.size},
                                       {"sha256", facts.sha256_hex},
                                       {"signature", signature},
                                       {"expires", expires_text},
                                       {"full_signature", full_signature}}}};
    return manifest.dump(2) + "\n";
}

}  // namespace brisane::release
