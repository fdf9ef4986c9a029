/*
 * Builds short-lived certificates in memory and serves canned responses over TLS from one
 * accepting thread plus a thread per connection. The constructor finishes the TLS context and the
 * listening socket before it starts the acceptor, which hands each accepted descriptor to a
 * worker. A worker does the handshake, reads one request path, takes a copy of that path's
 * response and plays it out with the chosen pacing or silence. One mutex guards the routes,
 * counters, open descriptors and worker list. Deliberate pauses go through one stoppable wait, so
 * destruction can cut them short and join the threads.
 */
#include "tests/update/tls_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace brisane::testing {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Turns a failed setup step into an exception, so a broken certificate or socket stops the test at
// construction and not later as a puzzling client error.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test PKI: ") + what);
}

KeyPtr make_key() {
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
    check(key != nullptr, "key generation");
    return key;
}

// The context tells OpenSSL which certificates to derive values from: "hash" reads the subject's
// public key, "keyid" the issuer's key identifier. X509_add_ext stores a copy, so the extension
// made here still has to be freed.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Issued by `issuer` with `issuer_key`, or self-signed when issuer is null.
CertPtr make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
                         const char* subject_alt_name) {
    CertPtr cert(X509_new(), &X509_free);
    static std::atomic<long> serial{1};
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    // The counter is shared by the whole process and atomic, so certificates of one authority get
    // different serial numbers even when servers are made on several threads.
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Starting an hour in the past keeps a small clock difference from making the certificate "not
    // yet valid".
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    // The key must be in place before the "hash" extension below, which is computed from it.
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    // A self-signed certificate is its own issuer, so its subject name has to be filled in before
    // it is copied as the issuer name.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // The alternative name also chooses the kind of certificate: with one it is a server
    // certificate that cannot issue others, without one it is an authority.
    if (subject_alt_name) {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert.get(), signer, NID_subject_alt_name, subject_alt_name);
        // "always" makes this fail if the issuer has no subject key identifier; the authorities
        // have one because that extension is added to both kinds.
        add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    } else {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers all the fields and extensions set above.
    // X509_sign returns the signature's length, or 0 on failure.
    check(X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signing");
    return cert;
}

// The deleters are function pointers, which a unique_ptr cannot default-construct, so both members
// name theirs even while empty.
struct Authority {
    KeyPtr key{nullptr, &EVP_PKEY_free};
    CertPtr cert{nullptr, &X509_free};
};

Authority make_authority(const char* name) {
    Authority a;
    a.key = make_key();
    a.cert = make_certificate(a.key.get(), name, nullptr, nullptr, nullptr);
    return a;
}

// Made on the first call and kept for the process, so the CA file and the servers' certificates
// refer to the same key. Initialization of a local static is thread-safe.
Authority& trusted_authority() {
    static Authority authority = make_authority("Brisane Test CA");
    return authority;
}

// Its certificate is not put in the CA file, so a client that relies on that file finds no trusted
// end to the chain.
Authority& rogue_authority() {
    static Authority authority = make_authority("Untrusted Test CA");
    return authority;
}

// Each bad kind breaks one thing: `untrusted` keeps the right address but changes the issuer,
// `wrong_host` keeps the issuer but names another host. A client that refuses one of them
// therefore shows which check it made.
std::shared_ptr<void> make_server_context(ServerCertificate kind) {
    Authority& issuer =
        kind == ServerCertificate::untrusted ? rogue_authority() : trusted_authority();
    const char* san = kind == ServerCertificate::wrong_host ? "DNS:other-host.example"
                                                            : "IP:127.0.0.1,DNS:localhost";
    KeyPtr key = make_key();
    CertPtr cert =
        make_certificate(key.get(), "test server", issuer.cert.get(), issuer.key.get(), san);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    check(ctx != nullptr, "SSL_CTX_new");
    // The context takes its own references, so `cert` and `key` may be released on return. With
    // the certificate set first, OpenSSL also checks that the private key belongs to it.
    check(SSL_CTX_use_certificate(ctx, cert.get()) == 1, "use certificate");
    check(SSL_CTX_use_PrivateKey(ctx, key.get()) == 1, "use key");
    // The authority goes with the certificate, as servers send their chain: a client then
    // has every link at hand and decides by its own trusted authorities alone. Schannel
    // under Wine needs this, because it cannot take a client's authorities in as a store.
    check(SSL_CTX_add1_chain_cert(ctx, issuer.cert.get()) == 1, "add the authority to the chain");
    // The untyped pointer keeps OpenSSL's types out of the header; the deleter remembers the real
    // type.
    return std::shared_ptr<void>(ctx, [](void* p) { SSL_CTX_free(static_cast<SSL_CTX*>(p)); });
}

std::string reason_phrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Sends in pieces of at most 65536 bytes, which also keeps the size within an int: 150000 bytes go
// out as 65536, 65536 and 18928. Returns false once the connection fails; a size of zero succeeds
// without calling SSL_write.
bool write_all(SSL* ssl, const char* data, std::size_t size) {
    while (size > 0) {
        const int n = SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 16)));
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The request's path, or empty when the client went away first.
std::string read_request_path(SSL* ssl) {
    std::string request;
    char buffer[4096];
    // The head may arrive over several reads, so it is gathered up to the blank line; the size
    // limit ends the loop for a client that never sends one.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0) return {};
        request.append(buffer, static_cast<std::size_t>(n));
    }
    const auto first = request.find(' ');
    // For "GET /p.zip HTTP/1.1" the spaces are at 3 and 10, so the 6 characters from index 4 are
    // returned. Without any space `first + 1` wraps to 0, the second search fails too, and the
    // check below returns empty.
    const auto second = request.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos) return {};
    return request.substr(first + 1, second - first - 1);
}

std::uintmax_t body_size(const CannedResponse& r) {
    return r.body_file.empty() ? r.body.size() : std::filesystem::file_size(r.body_file);
}

// An explicit `content_length` is sent as it stands, even if it is wrong or no number, and takes
// precedence over `omit_length`. Otherwise the real body size is announced, even when
// `stall_after` will cut the body short.
std::string header_block(const CannedResponse& r) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " +
                       r.reason.value_or(reason_phrase(r.status)) + "\r\n";
    for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
    if (r.content_length) {
        head += "Content-Length: " + *r.content_length + "\r\n";
    } else if (!r.omit_length) {
        head += "Content-Length: " + std::to_string(body_size(r)) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    return head;
}

}  // namespace

std::filesystem::path test_ca_file() {
    static const std::filesystem::path file = [] {
        // The process id in the name keeps test programs running side by side from overwriting or
        // deleting each other's file.
        const auto dir = std::filesystem::temp_directory_path() /
                         ("brisane-test-ca-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const auto path = dir / "ca.pem";
        std::FILE* out = std::fopen(path.c_str(), "w");
        check(out != nullptr, "writing the CA file");
        PEM_write_X509(out, trusted_authority().cert.get());
        std::fclose(out);
        // Gone with the process that made it; a forked child leaving must not take it along.
        // The path outlives the statics destroyed before the handler runs.
        static const pid_t maker = ::getpid();
        static const std::filesystem::path* const made = new std::filesystem::path(dir);
        // atexit takes a plain function pointer, so the lambda cannot capture and reaches its
        // values through statics.
        std::atexit([] {
            if (::getpid() != maker) return;
            std::error_code ignored;
            std::filesystem::remove_all(*made, ignored);
        });
        return path;
    }();
    return file;
}

TlsServer::TlsServer(ServerCertificate certificate) {
    // This setting holds for the whole process and stays after the server is gone.
    std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test
    ssl_ctx_ = make_server_context(certificate);
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    check(listen_fd_ >= 0, "socket");
    const int yes = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers can run in parallel; getsockname below
    // reads back which one it was.
    address.sin_port = 0;
    check(::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    check(::listen(listen_fd_, 16) == 0, "listen");
    socklen_t length = sizeof address;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the socket and the context at once.
    acceptor_ = std::thread([this] { accept_loop(); });
}

TlsServer::~TlsServer() {
    {
        // Setting the flag and shutting the sockets down under the lock leaves no gap: accept_loop
        // checks the flag under the same lock, so a new connection is either listed here or closed
        // there. The shutdown wakes workers blocked in a TLS read or write.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    }
    stop_cv_.notify_all();
    // The acceptor is joined first because it appends to `workers_`. The lock is already released,
    // since workers need it to finish.
    acceptor_.join();
    for (auto& worker : workers_) worker.join();
    ::close(listen_fd_);
}

// May be called while the server runs. A request already being answered keeps the copy it took.
void TlsServer::set(const std::string& path, CannedResponse response) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(response);
}

std::string TlsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

// Counted when the connection is closed, so it can lag behind request_count. Connections that
// ended before a path was read are not counted.
int TlsServer::finished_count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = finished_.find(path);
    return it == finished_.end() ? 0 : it->second;
}

void TlsServer::wait_for_client_to_leave(int fd, std::chrono::milliseconds limit) {
    // The client may send a closing alert first, so readability alone says
    // nothing; the end of its stream does.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The 50 ms wait sets the polling pace and also ends the loop when the server stops.
    while (std::chrono::steady_clock::now() < deadline && wait(std::chrono::milliseconds(50))) {
        pollfd p{fd, POLLRDHUP, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return;
    }
}

int TlsServer::request_count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

// Counts the request before anything is sent, unknown paths included. Returning a copy lets the
// worker send without holding the lock.
CannedResponse TlsServer::response_for(const std::string& path) {
    std::lock_guard lock(mutex_);
    ++counts_[path];
    const auto it = routes_.find(path);
    if (it != routes_.end()) return it->second;
    CannedResponse missing;
    missing.status = 404;
    missing.body = "not found";
    return missing;
}

bool TlsServer::wait(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // The predicate ignores spurious wakeups and returns at once if the stop came before the wait
    // began.
    return !stop_cv_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

void TlsServer::accept_loop() {
    while (!stopping_) {
        pollfd p{listen_fd_, POLLIN, 0};
        // The timeout lets the loop notice `stopping_` within about 50 ms without anything having
        // to wake the poll.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            break;
        }
        // Listed before its worker starts, under the same lock, so the worker's own removal cannot
        // come first.
        open_fds_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void TlsServer::serve(int fd) {
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(static_cast<SSL_CTX*>(ssl_ctx_.get())),
                                                  &SSL_free);
    SSL_set_fd(ssl.get(), fd);
    std::string path;
    // Every way out of serve ends here. The descriptor leaves the list and is closed under one
    // lock; otherwise the destructor could shut down a number the system had already given to
    // something else. `polite` sends the TLS closing alert, which is left out after failures and
    // silences.
    auto finish = [&](bool polite) {
        if (polite) SSL_shutdown(ssl.get());
        std::lock_guard lock(mutex_);
        if (!path.empty()) ++finished_[path];
        open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
        ::close(fd);
    };

    // Which path is asked for is only known after the handshake, so a silent
    // handshake applies to every route of this server that asks for it.
    bool silent_handshake = false;
    {
        std::lock_guard lock(mutex_);
        silent_handshake = std::any_of(routes_.begin(), routes_.end(),
                                       [](const auto& r) { return r.second.never_handshake; });
    }
    if (silent_handshake) {
        // The hour is just an upper bound; the wait ends as soon as the server stops.
        wait(std::chrono::hours(1));
        return finish(false);
    }
    if (SSL_accept(ssl.get()) != 1) return finish(false);
    path = read_request_path(ssl.get());
    if (path.empty()) return finish(false);
    const CannedResponse r = response_for(path);
    if (r.never_answer) {
        wait_for_client_to_leave(fd);
        return finish(false);
    }
    if (r.delay_before_answer.count() > 0 && !wait(r.delay_before_answer)) return finish(false);

    const std::string head = header_block(r);
    if (r.head_interval.count() > 0) {
        for (const char c : head) {  // a byte at a time, and never all of it before the limit
            if (!write_all(ssl.get(), &c, 1) || !wait(r.head_interval)) return finish(false);
        }
    } else if (!write_all(ssl.get(), head.data(), head.size())) {
        return finish(false);
    }

    std::ifstream file;
    if (!r.body_file.empty()) file.open(r.body_file, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    std::size_t offset = 0;
    std::size_t sent = 0;
    const std::size_t step = r.trickle_bytes > 0 ? r.trickle_bytes : buffer.size();
    while (true) {
        std::size_t n = 0;
        if (file.is_open()) {
            // A short last read is measured by gcount, and the read after it yields 0, which ends
            // the loop.
            file.read(buffer.data(), static_cast<std::streamsize>(step));
            n = static_cast<std::size_t>(file.gcount());
        } else {
            n = std::min(step, r.body.size() - offset);
            std::copy_n(r.body.data() + offset, n, buffer.data());
            offset += n;
        }
        // `sent` never exceeds the limit, so the subtraction cannot wrap. With a limit of 100000
        // and a longer body the pieces are 65536, 34464 and then 0, which leaves the loop.
        if (r.stall_after) n = std::min(n, *r.stall_after - sent);
        if (n == 0) break;
        if (!write_all(ssl.get(), buffer.data(), n)) return finish(false);
        sent += n;
        if (r.trickle_bytes > 0 && !wait(r.trickle_interval)) return finish(false);
    }
    if (r.stall_after) {
        wait_for_client_to_leave(fd);
        return finish(false);
    }
    // A body whose length the client was told ends when the client has read it and
    // closed, as servers end a "Connection: close" answer. Closed at once, the socket
    // would be reset over any record of the client's it still held unread, and the reset
    // can take the last of the body with it: Schannel under Wine then reported
    // "Connection closed" part way through a package. A body that ends at the close, or
    // a length the test declares, is still ended by the server.
    if (!r.omit_length && !r.content_length) {
        wait_for_client_to_leave(fd, std::chrono::seconds(10));
    }
    // The closing alert tells the client that the body is complete and not cut off, which matters
    // most when no length was sent.
    finish(true);
}

}  // namespace brisane::testing
