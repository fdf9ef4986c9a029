#pragma once
// HTTPS GET over Qt Network, HTTPS only, with the server's certificate and host name
// verified by the platform's TLS backend. Time limits guard against a server that stops
// sending or trickles; a transfer may also be given a limit on its whole length.
//
// Each request runs in an event loop of its own on the calling thread, so an update
// thread waits here as it would in a blocking call; a QCoreApplication must exist.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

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
    // The longest the whole request may take, from its start to the body's last byte.
    std::chrono::milliseconds overall_timeout{0};  // 0: no limit
};

// The final answer's head, after any redirects were followed.
struct HttpAnswer {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // names as the server sent them
};

// Receives the answer as it arrives. Returning a failure aborts the transfer, and
// that failure becomes the result.
struct HttpReceiver {
    // Once, before the first piece of the body, and only for a 2xx answer.
    std::function<Outcome<std::monostate>(const HttpAnswer& answer)> on_answer;
    // Body bytes, in pieces of at most 8192 bytes, never empty.
    std::function<Outcome<std::monostate>(std::string_view piece)> on_body;
};

inline constexpr std::size_t kHttpPieceBytes = 8192;

// Streams `url`. Fails on anything but https, a redirect to another scheme, host or port,
// a refused address, a failed connection or secure channel, an answer whose status is not
// 2xx ("the server answered 404 Not Found"), a stall, a trickle, the overall limit, or a
// receiver's failure.
Outcome<std::monostate> http_get(const std::string& url, const HttpSettings& settings,
                                 const HttpReceiver& receiver);

// The whole body, failing once it grows beyond `max_bytes`.
Outcome<std::string> http_get_body(const std::string& url, const HttpSettings& settings,
                                   std::size_t max_bytes);

}  // namespace brisane
