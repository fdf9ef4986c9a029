#include "update/package_sink.hpp"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>

#include "update/fresh_file.hpp"

namespace brisane {
namespace {

constexpr std::size_t kBlockBytes = 1 << 20;
constexpr std::size_t kQueuedBlocks = 4;

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

}  // namespace

Outcome<std::unique_ptr<PackageSink>> PackageSink::create(const std::filesystem::path& file) {
    Outcome<FileHandle> created = create_fresh_file(file);
    if (!created) return created.failure();
    std::FILE* out = created.value().release();
    // Whole blocks go out in one call each; a stdio buffer would only copy them again.
    std::setvbuf(out, nullptr, _IONBF, 0);
    return std::unique_ptr<PackageSink>(new PackageSink(out, file));
}

PackageSink::PackageSink(std::FILE* out, std::filesystem::path file)
    : out_(out), file_(std::move(file)), worker_([this] { write_blocks(); }) {
    filling_.reserve(kBlockBytes);
}

PackageSink::~PackageSink() {
    if (out_ != nullptr) (void)finish();
}

Outcome<std::monostate> PackageSink::append(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t take = std::min(kBlockBytes - filling_.size(), bytes.size());
        filling_.insert(filling_.end(), bytes.data(), bytes.data() + take);
        bytes.remove_prefix(take);
        if (filling_.size() < kBlockBytes) break;
        if (auto handed = hand_over_block(); !handed) return handed;
    }
    return std::monostate{};
}

Outcome<std::monostate> PackageSink::hand_over_block() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kQueuedBlocks || failure_; });
    if (failure_) return Failure{*failure_};
    queue_.push_back(std::move(filling_));
    filling_ = {};
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    filling_.clear();
    filling_.reserve(kBlockBytes);
    changed_.notify_all();
    return std::monostate{};
}

Outcome<Sha256Digest> PackageSink::finish() {
    auto handed = filling_.empty() ? Outcome<std::monostate>(std::monostate{}) : hand_over_block();
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
    worker_.join();
    const int closed = std::fclose(std::exchange(out_, nullptr));
    const int close_error = errno;
    if (failure_) return Failure{*failure_};
    if (!handed) return handed.failure();
    if (closed != 0) {
        return Failure{"cannot write " + file_.string() + ": " + std::strerror(close_error)};
    }
    return digest_;
}

void PackageSink::write_blocks() {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool hashing = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    bool writing = true;
    for (;;) {
        std::vector<char> block;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closed_; });
            if (queue_.empty()) break;
            block = std::move(queue_.front());
            queue_.pop_front();
        }
        if (writing && std::fwrite(block.data(), 1, block.size(), out_) != block.size()) {
            const std::string reason = std::strerror(errno);
            std::lock_guard lock(mutex_);
            failure_ = "cannot write " + file_.string() + ": " + reason;
            writing = false;
        }
        hashing = hashing && EVP_DigestUpdate(context.get(), block.data(), block.size()) == 1;
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(block));
        changed_.notify_all();
    }
    unsigned int length = 0;
    hashing = hashing && EVP_DigestFinal_ex(context.get(), digest_.data(), &length) == 1 &&
              length == digest_.size();
    if (!hashing) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = "cannot compute the package's SHA-256 digest";
    }
}

}  // namespace brisane
