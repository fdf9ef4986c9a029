#pragma once
// SHA-256 of a byte stream computed on a thread of its own, so that hashing a
// large package overlaps its transfer instead of adding to it.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "update/manifest.hpp"

namespace brisane {

class BackgroundSha256 {
public:
    BackgroundSha256();
    ~BackgroundSha256();
    BackgroundSha256(const BackgroundSha256&) = delete;
    BackgroundSha256& operator=(const BackgroundSha256&) = delete;

    // Copies `bytes` into the stream; waits when the hasher is far behind, so the
    // memory held stays bounded.
    void update(std::string_view bytes);

    // The digest of everything passed to update(); nullopt if hashing failed.
    std::optional<Sha256Digest> finish();

private:
    void hash_blocks();
    void hand_over_block();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> queue_;
    std::vector<char> filling_;
    bool closed_ = false;
    bool failed_ = false;
    Sha256Digest digest_{};
    std::thread worker_;
};

}  // namespace brisane
