#pragma once
// HTTPS GET over libcurl, HTTPS only, with the server's certificate and host name
// verified. Time limits guard against a server that stops sending; there is no
// cap on a whole transfer, which may legitimately be long.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "core/outcome.hpp"

namespace brisane {

struct HttpSettings {
    std::string ca_file;  // empty: the system's trust store
    std::chrono::milliseconds connect_timeout{10'000};
    // Longest wait for the next byte once the secure connection stands.
    std::chrono::milliseconds stall_timeout{10'000};
    // A trickling server passes the stall check; this one fails a transfer that
    // receives fewer than `min_bytes_per_window` bytes in any `rate_window`.
    std::chrono::milliseconds rate_window{0};  // 0: no rate check
    std::uint64_t min_bytes_per_window = 0;
};

// Receives the answer as it arrives. Returning a failure aborts the transfer, and
// that failure becomes the result.
struct HttpReceiver {
    // One raw header line at a time (with its CR LF), status lines included; after
    // a redirect the next answer's lines follow.
    std::function<Outcome<std::monostate>(std::string_view line)> on_header;
    // Body bytes, in pieces of at most 8192 bytes, never empty.
    std::function<Outcome<std::monostate>(std::string_view piece)> on_body;
};

inline constexpr std::size_t kHttpPieceBytes = 8192;

// Streams `url`; the HTTP status is not examined. Fails on a refused address, a
// failed connection or secure channel, a stall, or a receiver's failure.
Outcome<std::monostate> http_get(const std::string& url, const HttpSettings& settings,
                                 const HttpReceiver& receiver);

// The whole body, failing once it grows beyond `max_bytes`.
Outcome<std::string> http_get_body(const std::string& url, const HttpSettings& settings,
                                   std::size_t max_bytes);

}  // namespace brisane
