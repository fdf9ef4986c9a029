#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/update/tls_server.hpp"
#include "update/http_client.hpp"

namespace brisane {
namespace {

using testing::CannedResponse;
using testing::ServerCertificate;
using testing::TlsServer;
using Clock = std::chrono::steady_clock;

HttpSettings quick(const TlsServer& server) {
    HttpSettings settings;
    settings.ca_file = server.ca_file();
    settings.connect_timeout = std::chrono::milliseconds(1500);
    settings.stall_timeout = std::chrono::milliseconds(1500);
    return settings;
}

CannedResponse answer(int status, std::string body) {
    CannedResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

class HttpClient : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

TEST_F(HttpClient, ReadsTheBodyOverVerifiedTls) {
    TlsServer server;
    server.set("/m.json", answer(200, "{\"a\":1}"));
    const auto body = http_get_body(server.url("/m.json"), quick(server), 1024);
    ASSERT_TRUE(body.ok()) << body.message();
    EXPECT_EQ(*body, "{\"a\":1}");
}

TEST_F(HttpClient, TheStatusIsNotExamined) {
    TlsServer server;
    server.set("/m.json", answer(500, "still the body"));
    const auto body = http_get_body(server.url("/m.json"), quick(server), 1024);
    ASSERT_TRUE(body.ok()) << body.message();
    EXPECT_EQ(*body, "still the body");
}

TEST_F(HttpClient, FollowsAnHttpsRedirect) {
    TlsServer server;
    CannedResponse moved = answer(302, "");
    moved.headers = {{"Location", server.url("/new")}};
    server.set("/old", moved);
    server.set("/new", answer(200, "moved here"));
    const auto body = http_get_body(server.url("/old"), quick(server), 1024);
    ASSERT_TRUE(body.ok()) << body.message();
    EXPECT_EQ(*body, "moved here");
}

struct RefusedServer {
    const char* name;
    ServerCertificate certificate;
};

class UntrustedServer : public HttpClient, public ::testing::WithParamInterface<RefusedServer> {};

TEST_P(UntrustedServer, FailsBeforeAnyRequestIsAnswered) {
    TlsServer server(GetParam().certificate);
    server.set("/m.json", answer(200, "secret"));
    const auto body = http_get_body(server.url("/m.json"), quick(server), 1024);
    EXPECT_FALSE(body.ok());
    EXPECT_EQ(server.request_count("/m.json"), 0);
}

INSTANTIATE_TEST_SUITE_P(Certificates, UntrustedServer,
                         ::testing::Values(RefusedServer{"untrusted", ServerCertificate::untrusted},
                                           RefusedServer{"wrong_host",
                                                         ServerCertificate::wrong_host}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClient, WithoutTheTestAuthorityTheServerIsNotTrusted) {
    TlsServer server;
    server.set("/m.json", answer(200, "x"));
    HttpSettings settings = quick(server);
    settings.ca_file.clear();  // the system's store knows nothing of our test CA
    EXPECT_FALSE(http_get_body(server.url("/m.json"), settings, 1024).ok());
}

TEST_F(HttpClient, RefusesAnythingButHttps) {
    TlsServer server;
    const std::string plain = "http://127.0.0.1:" + std::to_string(server.port()) + "/m.json";
    EXPECT_FALSE(http_get_body(plain, quick(server), 1024).ok());

    CannedResponse downgrade = answer(302, "");
    downgrade.headers = {{"Location", plain}};
    server.set("/old", downgrade);
    EXPECT_FALSE(http_get_body(server.url("/old"), quick(server), 1024).ok());
}

TEST_F(HttpClient, CapsTheBody) {
    TlsServer server;
    server.set("/big", answer(200, std::string(2049, 'x')));
    server.set("/fits", answer(200, std::string(2048, 'x')));
    EXPECT_FALSE(http_get_body(server.url("/big"), quick(server), 2048).ok());
    EXPECT_TRUE(http_get_body(server.url("/fits"), quick(server), 2048).ok());
}

struct SilentCase {
    const char* name;
    std::function<void(CannedResponse&)> silence;
};

class SilentServer : public HttpClient, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentServer, EndsAfterTheTimeOutNotBefore) {
    TlsServer server;
    CannedResponse r = answer(200, std::string(1000, 'x'));
    GetParam().silence(r);
    server.set("/m.json", r);
    const auto start = Clock::now();
    const auto body = http_get_body(server.url("/m.json"), quick(server), 4096);
    const auto waited = Clock::now() - start;
    EXPECT_FALSE(body.ok());
    EXPECT_GE(waited, std::chrono::milliseconds(1400));
    EXPECT_LT(waited, std::chrono::milliseconds(4000));
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, SilentServer,
    ::testing::Values(SilentCase{"no_handshake",
                                 [](CannedResponse& r) { r.never_handshake = true; }},
                      SilentCase{"no_answer", [](CannedResponse& r) { r.never_answer = true; }},
                      SilentCase{"stops_mid_body", [](CannedResponse& r) { r.stall_after = 10; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClient, ASlowButSteadyServerIsNotAStall) {
    // Each wait is shorter than the stall limit although the whole transfer is longer.
    TlsServer server;
    CannedResponse r = answer(200, std::string(6, 'x'));
    r.trickle_bytes = 1;
    r.trickle_interval = std::chrono::milliseconds(400);
    server.set("/slow", r);
    const auto body = http_get_body(server.url("/slow"), quick(server), 4096);
    ASSERT_TRUE(body.ok()) << body.message();
    EXPECT_EQ(*body, "xxxxxx");
}

TEST_F(HttpClient, ARateFloorEndsATrickle) {
    TlsServer server;
    CannedResponse r = answer(200, std::string(100, 'x'));
    r.trickle_bytes = 1;
    r.trickle_interval = std::chrono::milliseconds(100);
    server.set("/loris", r);
    HttpSettings settings = quick(server);
    settings.rate_window = std::chrono::milliseconds(1000);
    settings.min_bytes_per_window = 1000;
    const auto start = Clock::now();
    const auto body = http_get_body(server.url("/loris"), settings, 4096);
    EXPECT_FALSE(body.ok());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(HttpClient, HandsTheBodyOnInPiecesOfAtMost8192Bytes) {
    TlsServer server;
    server.set("/p", answer(200, std::string(100'000, 'y')));
    std::size_t total = 0;
    std::size_t largest = 0;
    bool empty_piece = false;
    HttpReceiver receiver;
    receiver.on_body = [&](std::string_view piece) -> Outcome<std::monostate> {
        total += piece.size();
        largest = std::max(largest, piece.size());
        empty_piece = empty_piece || piece.empty();
        return std::monostate{};
    };
    ASSERT_TRUE(http_get(server.url("/p"), quick(server), receiver).ok());
    EXPECT_EQ(total, 100'000u);
    EXPECT_LE(largest, 8192u);
    EXPECT_FALSE(empty_piece);
}

TEST_F(HttpClient, AReceiversFailureBecomesTheResult) {
    TlsServer server;
    server.set("/p", answer(200, "body"));
    HttpReceiver receiver;
    receiver.on_body = [](std::string_view) -> Outcome<std::monostate> {
        return Failure{"disk full"};
    };
    const auto result = http_get(server.url("/p"), quick(server), receiver);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.message(), "disk full");
}

}  // namespace
}  // namespace brisane
