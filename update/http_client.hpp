#pragma once
// HTTPS GET over Qt Network, HTTPS only, with the server's certificate and host name
// verified by the platform's TLS backend. Time limits guard against a server that stops
// sending or trickles; a transfer may also be given a limit on its whole length.
//
// A transfer is asynchronous: it runs on the thread of the QNetworkAccessManager it is
// given, whose event loop must turn, and calls its receiver there as the answer arrives.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/outcome.hpp"

class QNetworkAccessManager;

namespace brisane {

struct HttpSettings {
    std::string ca_file;  // empty: the system's trust store
    std::chrono::milliseconds connect_timeout{10'000};
    // Longest wait for the next byte of the body (Qt's transfer time-out, which also
    // bounds the wait for the answer's head).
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
// that failure becomes its outcome.
struct HttpReceiver {
    // Once, before the first piece of the body, and only for a 2xx answer.
    std::function<Outcome<std::monostate>(const HttpAnswer& answer)> on_answer;
    // Body bytes, in pieces of at most 8192 bytes, never empty.
    std::function<Outcome<std::monostate>(std::string_view piece)> on_body;
    // Once, last: the transfer's outcome. Not called when the manager goes first.
    std::function<void(const Outcome<std::monostate>& outcome)> on_end;
};

inline constexpr std::size_t kHttpPieceBytes = 8192;

// Starts streaming `url` and returns at once. The transfer fails on anything but https, a
// redirect to another scheme, host or port, a refused address, a failed connection or
// secure channel, an answer whose status is not 2xx ("the server answered 404 Not Found"),
// a stall, a trickle, the overall limit, or a receiver's failure. It belongs to `network`:
// destroyed with it, it ends without calling its receiver again.
void http_get(QNetworkAccessManager& network, const std::string& url,
              const HttpSettings& settings, HttpReceiver receiver);

// The whole body, failing once it grows beyond `max_bytes`.
void http_get_body(QNetworkAccessManager& network, const std::string& url,
                   const HttpSettings& settings, std::size_t max_bytes,
                   std::function<void(const Outcome<std::string>& body)> on_end);

}  // namespace brisane
