#pragma once
// Streams an update package to disk while hashing it, and accepts it only when it
// is byte for byte the package that the signed manifest describes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "core/outcome.hpp"
#include "update/http_client.hpp"
#include "update/manifest.hpp"

namespace brisane {

// Reads a Content-Length value: decimal digits, white space around them allowed.
// nullopt for anything else (a sign, a fraction, letters, an empty value).
std::optional<std::uint64_t> parse_content_length(std::string_view value);

// Called after every non-empty piece written, with the count reached and the
// announced total (> 0); not called at all when no total was announced.
using DownloadProgress = std::function<void(std::uint64_t count, std::uint64_t total)>;
using DownloadEnd = std::function<void(const Outcome<std::monostate>& outcome)>;

// Limits for a package transfer: a stalled or trickling server fails it.
HttpSettings package_http_settings(const std::string& ca_file);

// Starts to GET `package.url` into `file` (created anew, and only after the answer's
// headers were accepted), on `network`'s thread, and returns at once; `on_end` gets the
// outcome. The file is closed on every path; it is deleted when the bytes are not exactly
// the expected package, so that nothing unverified remains where the unpacking would look.
void download_package(QNetworkAccessManager& network, const PackageReference& package,
                      const std::filesystem::path& file, const HttpSettings& settings,
                      DownloadProgress progress, DownloadEnd on_end);

}  // namespace brisane
