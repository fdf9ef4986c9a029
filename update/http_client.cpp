#include "update/http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <optional>

namespace brisane {
namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
    const HttpSettings* settings = nullptr;
    const HttpReceiver* receiver = nullptr;
    CURL* handle = nullptr;
    std::optional<Failure> failure;  // set by our own callbacks when they abort
    Clock::time_point last_data;
    Clock::time_point window_start;
    std::uint64_t received = 0;
    std::uint64_t received_at_window_start = 0;
    bool connected = false;

    void note_data(std::size_t bytes) {
        last_data = Clock::now();
        received += bytes;
    }
};

std::size_t on_header_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    t.note_data(bytes);
    if (t.receiver->on_header) {
        auto result = t.receiver->on_header(std::string_view(data, bytes));
        if (!result) {
            t.failure = result.failure();
            return 0;
        }
    }
    return bytes;
}

std::size_t on_body_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    t.note_data(bytes);
    for (std::size_t done = 0; done < bytes; done += kHttpPieceBytes) {
        const std::size_t piece = std::min(kHttpPieceBytes, bytes - done);
        auto result = t.receiver->on_body(std::string_view(data + done, piece));
        if (!result) {
            t.failure = result.failure();
            return CURL_WRITEFUNC_ERROR;
        }
    }
    return bytes;
}

std::string seconds_text(std::chrono::milliseconds ms) {
    return std::to_string(ms.count() / 1000) + "." + std::to_string(ms.count() % 1000 / 100) + " s";
}

// libcurl calls this about once a second even while nothing arrives, which is
// what lets it notice a silent server.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    const auto now = Clock::now();
    if (!t.connected) {
        curl_off_t connected_after = 0;
        curl_easy_getinfo(t.handle, CURLINFO_APPCONNECT_TIME_T, &connected_after);
        if (connected_after == 0) return 0;  // the connect time-out governs until then
        t.connected = true;
        t.last_data = now;
        t.window_start = now;
        t.received_at_window_start = t.received;
    }
    const auto& s = *t.settings;
    if (now - t.last_data > s.stall_timeout) {
        t.failure = Failure{"the server sent nothing for " + seconds_text(s.stall_timeout)};
        return 1;
    }
    if (s.rate_window.count() > 0 && now - t.window_start >= s.rate_window) {
        if (t.received - t.received_at_window_start < s.min_bytes_per_window) {
            t.failure = Failure{"the server sends too slowly (under " +
                                std::to_string(s.min_bytes_per_window) + " bytes in " +
                                seconds_text(s.rate_window) + ")"};
            return 1;
        }
        t.window_start = now;
        t.received_at_window_start = t.received;
    }
    return 0;
}

void configure(CURL* h, const std::string& url, const HttpSettings& s, Transfer& t,
               char* error_buffer) {
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.ca_file.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, s.ca_file.c_str());
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    // Threads of ours must never receive a signal from libcurl's resolver.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 65536L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header_data);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body_data);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
}

}  // namespace

Outcome<std::monostate> http_get(const std::string& url, const HttpSettings& settings,
                                 const HttpReceiver& receiver) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                               &curl_easy_cleanup);
    if (!handle) {
        return Failure{"cannot start an HTTPS request: " +
                       std::string(curl_easy_strerror(CURLE_FAILED_INIT))};
    }
    Transfer transfer;
    transfer.settings = &settings;
    transfer.receiver = &receiver;
    transfer.handle = handle.get();
    transfer.last_data = transfer.window_start = Clock::now();
    char error_buffer[CURL_ERROR_SIZE] = {};
    configure(handle.get(), url, settings, transfer, error_buffer);

    const CURLcode code = curl_easy_perform(handle.get());
    if (transfer.failure) return *transfer.failure;
    if (code != CURLE_OK) {
        return Failure{error_buffer[0] != '\0' ? std::string(error_buffer)
                                               : std::string(curl_easy_strerror(code))};
    }
    return std::monostate{};
}

Outcome<std::string> http_get_body(const std::string& url, const HttpSettings& settings,
                                   std::size_t max_bytes) {
    std::string body;
    HttpReceiver receiver;
    receiver.on_body = [&](std::string_view piece) -> Outcome<std::monostate> {
        if (body.size() + piece.size() > max_bytes) {
            return Failure{"the answer is longer than " + std::to_string(max_bytes) + " bytes"};
        }
        body.append(piece);
        return std::monostate{};
    };
    auto result = http_get(url, settings, receiver);
    if (!result) return result.failure();
    return body;
}

}  // namespace brisane
