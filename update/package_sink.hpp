#pragma once
// The staging file of a package transfer, written and hashed on a thread of its
// own. The transfer thread only copies each piece into a block; writing a block to
// disk and hashing it overlap the arrival of the next ones instead of adding to
// them, which is where most of a fast transfer's time would otherwise go.

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "core/outcome.hpp"
#include "update/manifest.hpp"

namespace brisane {

class PackageSink {
  public:
    // Removes whatever stands at `file` and creates it anew for writing, never through a link.
    static Outcome<std::unique_ptr<PackageSink>> create(const std::filesystem::path& file);

    // Closes the file, with everything appended written out, if finish() did not.
    ~PackageSink();
    PackageSink(const PackageSink&) = delete;
    PackageSink& operator=(const PackageSink&) = delete;

    // Appends `bytes` to the file. Waits when the writer is far behind, so the
    // memory held stays bounded; fails once an earlier write has failed.
    Outcome<std::monostate> append(std::string_view bytes);

    // Writes out the rest and closes the file: the SHA-256 of every byte appended,
    // or the first write, close or hashing failure. Called at most once.
    Outcome<Sha256Digest> finish();

  private:
    PackageSink(std::FILE* out, std::filesystem::path file);
    void write_blocks();
    Outcome<std::monostate> hand_over_block();

    std::FILE* out_;
    const std::filesystem::path file_;
    std::vector<char> filling_;  // transfer thread only

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> queue_;
    std::vector<std::vector<char>> spare_;  // written blocks, reused to spare page faults
    bool closed_ = false;
    std::optional<std::string> failure_;

    Sha256Digest digest_{};  // writer thread until it is joined
    std::thread worker_;
};

}  // namespace brisane
