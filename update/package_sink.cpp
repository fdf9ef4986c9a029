/*
 * Gathers a package's pieces in a 128 KiB stream buffer while feeding the same bytes to a running
 * SHA-256. Pieces must be appended in file order, and finish() closes the stream before it yields
 * a digest. Failures are remembered between calls, so a failed write or hash cannot end in a
 * digest.
 */
#include "update/package_sink.hpp"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>

#include "update/fresh_file.hpp"

namespace brisane {
namespace {

// One write per this much rather than one per piece of 8 KiB.
constexpr std::size_t kBufferBytes = 128 * 1024;

}  // namespace

void PackageSink::DigestFree::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Outcome<std::unique_ptr<PackageSink>> PackageSink::create(const std::filesystem::path& file) {
    Outcome<FileHandle> created = create_fresh_file(file);
    if (!created) return created.failure();
    return std::unique_ptr<PackageSink>(new PackageSink(created.value().release(), file));
}

PackageSink::PackageSink(std::FILE* out, std::filesystem::path file)
    : buffer_(kBufferBytes),
      out_(out),
      file_(std::move(file)),
      digest_(EVP_MD_CTX_new()),
      hashing_(digest_ && EVP_DigestInit_ex(digest_.get(), EVP_sha256(), nullptr) == 1) {
    // The stream's own buffer would be a page: the pieces are gathered in a larger one.
    std::setvbuf(out_, buffer_.data(), _IOFBF, buffer_.size());
}

PackageSink::~PackageSink() {
    if (out_ != nullptr) (void)finish();
}

Failure PackageSink::write_failure(int error) const {
    return Failure{"cannot write " + file_.string() + ": " + std::strerror(error)};
}

Outcome<std::monostate> PackageSink::append(std::string_view bytes) {
    if (failure_) return *failure_;
    // One failed update leaves hashing_ false for good; writing goes on, and finish() reports it.
    hashing_ = hashing_ && EVP_DigestUpdate(digest_.get(), bytes.data(), bytes.size()) == 1;
    // fwrite may only fill the buffer, so a full disk can surface at a later append or at the
    // fclose in finish().
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
        failure_ = write_failure(errno);
        return *failure_;
    }
    return std::monostate{};
}

Outcome<Sha256Digest> PackageSink::finish() {
    // out_ is null before any return below, so the destructor does not close the stream twice.
    const int closed = std::fclose(std::exchange(out_, nullptr));
    const int close_error = errno;
    // An earlier write failure takes precedence over the close error.
    if (failure_) return *failure_;
    if (closed != 0) return write_failure(close_error);
    Sha256Digest digest{};
    unsigned int length = 0;
    if (!hashing_ || EVP_DigestFinal_ex(digest_.get(), digest.data(), &length) != 1 ||
        length != digest.size()) {
        return Failure{"cannot compute the package's SHA-256 digest"};
    }
    return digest;
}

}  // namespace brisane
