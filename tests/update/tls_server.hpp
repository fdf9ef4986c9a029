#pragma once
// A small HTTPS server on 127.0.0.1 for tests. It makes its own certificate
// authority at run time and answers each path with a canned response whose status,
// headers, body, pacing and silences the test chooses.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brisane::testing {

struct CannedResponse {
    int status = 200;
    std::optional<std::string> reason;  // the status line's phrase; a usual one by default
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::filesystem::path body_file;  // streamed in place of `body` when set
    // Content-Length: the body's length by default; `omit_length` sends none (the
    // body then ends when the connection closes), `content_length` sends this text.
    bool omit_length = false;
    std::optional<std::string> content_length;

    bool never_handshake = false;  // accept the connection and stay silent
    bool never_answer = false;     // read the request and stay silent
    std::chrono::milliseconds delay_before_answer{0};
    // Send the head a byte at a time, one every `head_interval`.
    std::chrono::milliseconds head_interval{0};
    // Trickle: after the headers, send `trickle_bytes` bytes every `trickle_interval`.
    std::size_t trickle_bytes = 0;
    std::chrono::milliseconds trickle_interval{0};
    // Send only this many body bytes, then fall silent without closing.
    std::optional<std::size_t> stall_after;
};

enum class ServerCertificate {
    trusted,     // issued by the test authority for 127.0.0.1
    untrusted,   // issued for 127.0.0.1 by an authority nobody trusts
    wrong_host,  // issued by the test authority for another host name
};

// The trusted test authority's certificate, as a PEM file made once per process.
std::filesystem::path test_ca_file();

class TlsServer {
  public:
    explicit TlsServer(ServerCertificate certificate = ServerCertificate::trusted);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    void set(const std::string& path, CannedResponse response);
    // https://127.0.0.1:{port}{path}
    std::string url(const std::string& path) const;
    std::string ca_file() const { return test_ca_file().string(); }
    int request_count(const std::string& path) const;
    // Connections for `path` that have ended, by either side.
    int finished_count(const std::string& path) const;
    int port() const { return port_; }

  private:
    struct Connection;
    void accept_loop();
    void serve(int fd);
    CannedResponse response_for(const std::string& path);
    bool wait(std::chrono::milliseconds duration);  // false when the server stops
    // Until the client has closed its side, the server stops, or `limit` has passed.
    void wait_for_client_to_leave(int fd, std::chrono::milliseconds limit = std::chrono::hours(24));

    std::shared_ptr<void> ssl_ctx_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable stop_cv_;
    std::map<std::string, CannedResponse> routes_;
    std::map<std::string, int> counts_;
    std::map<std::string, int> finished_;
    std::vector<int> open_fds_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace brisane::testing
