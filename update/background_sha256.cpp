/*
 * Collects incoming bytes into blocks and hashes them on a worker thread. update() fills a block
 * and queues it when full; the worker takes blocks in order; finish() queues the remainder, closes
 * the queue and joins. The mutex guards the queue and closed_, while filling_ belongs to the
 * calling thread. finish() may be called once, with no update() after it.
 */
#include "update/background_sha256.hpp"

#include <openssl/evp.h>

#include <memory>

namespace brisane {
namespace {

constexpr std::size_t kBlockBytes = 1 << 20;
constexpr std::size_t kQueuedBlocks = 4;

}  // namespace

// worker_ is declared last, so the other members are initialised before the thread starts using
// them.
BackgroundSha256::BackgroundSha256() : worker_([this] { hash_blocks(); }) {
    filling_.reserve(kBlockBytes);
}

BackgroundSha256::~BackgroundSha256() {
    if (worker_.joinable()) finish();
}

void BackgroundSha256::update(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t room = kBlockBytes - filling_.size();
        const std::size_t take = std::min(room, bytes.size());
        filling_.insert(filling_.end(), bytes.data(), bytes.data() + take);
        bytes.remove_prefix(take);
        if (filling_.size() == kBlockBytes) hand_over_block();
    }
}

void BackgroundSha256::hand_over_block() {
    std::unique_lock lock(mutex_);
    // Blocks the caller while four blocks wait. Both sides wait on the same condition variable.
    changed_.wait(lock, [this] { return queue_.size() < kQueuedBlocks; });
    queue_.push_back(std::move(filling_));
    filling_ = {};
    filling_.reserve(kBlockBytes);
    changed_.notify_all();
}

std::optional<Sha256Digest> BackgroundSha256::finish() {
    if (!filling_.empty()) hand_over_block();
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
    worker_.join();
    // The join makes the worker's writes to failed_ and digest_ visible here without the lock.
    if (failed_) return std::nullopt;
    return digest_;
}

void BackgroundSha256::hash_blocks() {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    for (;;) {
        std::vector<char> block;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closed_; });
            // Closing alone does not end the loop; blocks still queued are hashed first.
            if (queue_.empty()) break;
            block = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        // After a failure blocks are still taken and dropped, or update() would wait for ever on a
        // full queue.
        ok = ok && EVP_DigestUpdate(context.get(), block.data(), block.size()) == 1;
    }
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(context.get(), digest_.data(), &length) == 1 &&
         length == digest_.size();
    failed_ = !ok;
}

}  // namespace brisane
