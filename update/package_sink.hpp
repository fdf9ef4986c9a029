#pragma once
// The staging file of a package transfer, hashed and written on the transfer thread as each
// piece arrives. A piece is hashed and copied into the file's buffer while it is still in the
// processor's cache from its copy out of Qt, and the buffer goes to the file, one write per
// kBufferBytes, while it is in the cache in its turn. Handed to a thread of its own in large
// blocks, every byte would be read back from memory twice more, by the hashing and by the
// kernel's copy into the page cache, and each block would wake that thread: on the 200 MB
// loopback stream that cost more than the overlap won, most of all on a busy processor.
// A write only fills the page cache, so a slow disk holds the transfer up no more than it
// would hold up any writer; the memory held stays one buffer.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/outcome.hpp"
#include "update/manifest.hpp"

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace brisane {

class PackageSink {
  public:
    // Removes whatever stands at `file` and creates it anew for writing, never through a link.
    static Outcome<std::unique_ptr<PackageSink>> create(const std::filesystem::path& file);

    // Closes the file, with everything appended written out, if finish() did not.
    ~PackageSink();
    PackageSink(const PackageSink&) = delete;
    PackageSink& operator=(const PackageSink&) = delete;

    // Hashes `bytes` and appends them to the file; fails once a write has failed.
    Outcome<std::monostate> append(std::string_view bytes);

    // Writes out the rest and closes the file: the SHA-256 of every byte appended,
    // or the first write, close or hashing failure. Called at most once.
    Outcome<Sha256Digest> finish();

  private:
    struct DigestFree {
        void operator()(evp_md_ctx_st* context) const;
    };
    using DigestContext = std::unique_ptr<evp_md_ctx_st, DigestFree>;

    PackageSink(std::FILE* out, std::filesystem::path file);
    Failure write_failure(int error) const;

    // The stream's buffer, which outlives the stream: the destructor closes the stream first.
    std::vector<char> buffer_;
    std::FILE* out_;
    const std::filesystem::path file_;
    DigestContext digest_;
    bool hashing_;
    std::optional<Failure> failure_;
};

}  // namespace brisane
