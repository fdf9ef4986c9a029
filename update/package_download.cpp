#include "update/package_download.hpp"

#include <openssl/crypto.h>

#include <memory>

#include "core/text.hpp"
#include "update/package_sink.hpp"

namespace brisane {
namespace {

// The state of one package transfer, fed by the HTTP callbacks.
class PackageWriter {
  public:
    PackageWriter(PackageReference package, std::filesystem::path file, DownloadProgress progress)
        : package_(std::move(package)), file_(std::move(file)), progress_(std::move(progress)) {}

    // The announced total, from the Content-Length header whatever its name's case.
    Outcome<std::monostate> answer(const HttpAnswer& answer) {
        for (const auto& [name, value] : answer.headers) {
            if (!iequals(trim(name), "content-length")) continue;
            const auto length = parse_content_length(value);
            if (!length) {
                return Failure{
                    "the server announced a Content-Length that is not a whole number: \"" +
                    std::string(trim(value)) + "\""};
            }
            total_ = *length;
        }
        return std::monostate{};
    }

    Outcome<std::monostate> body(std::string_view piece) {
        if (auto opened = open(); !opened) return opened;
        if (count_ + piece.size() > package_.size) {
            return Failure{"the package is larger than the " + std::to_string(package_.size) +
                           " bytes the signed manifest announces"};
        }
        if (auto appended = sink_->append(piece); !appended) return appended;
        count_ += piece.size();
        // Qt's own downloadProgress is sent at most every 100 ms: its last value before a
        // server falls silent would wait for the next bytes, and the bar would lag behind.
        if (total_ > 0 && progress_) progress_(count_, total_);
        return std::monostate{};
    }

    // Opens (creating or emptying) the file once the answer's headers are in.
    Outcome<std::monostate> open() {
        if (sink_) return std::monostate{};
        auto sink = PackageSink::create(file_);
        if (!sink) return sink.failure();
        sink_ = std::move(sink.value());
        created_ = true;
        return std::monostate{};
    }

    // Writes out what was appended and closes the file; keeps the digest for verify().
    Outcome<std::monostate> close() {
        if (!sink_) return std::monostate{};
        auto finished = sink_->finish();
        sink_.reset();
        if (!finished) return finished.failure();
        digest_ = *finished;
        return std::monostate{};
    }

    // Exactly the announced number of bytes with exactly the announced digest.
    Outcome<std::monostate> verify() {
        if (count_ != package_.size) {
            return Failure{"the package has " + std::to_string(count_) +
                           " bytes, the signed manifest announces " +
                           std::to_string(package_.size)};
        }
        if (!digest_) return Failure{"cannot compute the package's SHA-256 digest"};
        if (CRYPTO_memcmp(digest_->data(), package_.sha256.data(), digest_->size()) != 0) {
            return Failure{"the package's SHA-256 digest does not match the signed manifest"};
        }
        return std::monostate{};
    }

    // Whether this transfer made the file: only then is a failed one removed, and an earlier
    // attempt's file stays untouched by a failure that came first.
    bool created() const { return created_; }

  private:
    const PackageReference package_;
    const std::filesystem::path file_;
    const DownloadProgress progress_;
    // Hashed and written as the pieces arrive; made once the headers are in.
    std::unique_ptr<PackageSink> sink_;
    std::optional<Sha256Digest> digest_;
    std::uint64_t total_ = 0;
    std::uint64_t count_ = 0;
    bool created_ = false;
};

Outcome<std::monostate> reject(const std::filesystem::path& file, Failure failure) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return failure;
}

}  // namespace

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    value = trim(value);
    if (value.empty() || value.size() > 19) return std::nullopt;
    std::uint64_t result = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        result = result * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return result;
}

HttpSettings package_http_settings(const std::string& ca_file) {
    HttpSettings settings;
    settings.ca_file = ca_file;
    settings.connect_timeout = std::chrono::seconds(10);
    settings.stall_timeout = std::chrono::seconds(30);
    // Under 1 KiB/s the package would never arrive in useful time.
    settings.rate_window = std::chrono::seconds(60);
    settings.min_bytes_per_window = 60 * 1024;
    return settings;
}

void download_package(QNetworkAccessManager& network, const PackageReference& package,
                      const std::filesystem::path& file, const HttpSettings& settings,
                      DownloadProgress progress, DownloadEnd on_end) {
    auto writer = std::make_shared<PackageWriter>(package, file, std::move(progress));
    HttpReceiver receiver;
    receiver.on_answer = [writer](const HttpAnswer& answer) { return writer->answer(answer); };
    receiver.on_body = [writer](std::string_view piece) { return writer->body(piece); };
    receiver.on_end = [writer, file, on_end = std::move(on_end)](
                          Outcome<std::monostate> transfer) {
        if (transfer) transfer = writer->open();  // an empty body still leaves an empty file
        auto closed = writer->close();
        // Nothing of a failed transfer is kept: a partial package is of no use to a later
        // attempt.
        if (!transfer)
            return on_end(writer->created() ? reject(file, transfer.failure()) : transfer);
        if (!closed) return on_end(reject(file, closed.failure()));
        if (auto verified = writer->verify(); !verified)
            return on_end(reject(file, verified.failure()));
        on_end(std::monostate{});
    };
    http_get(network, package.url, settings, std::move(receiver));
}

}  // namespace brisane
