#pragma once
// The staging file of a package transfer, hashed and written as each piece arrives, so
// the package is never held in memory: what is held is the file's buffer.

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
