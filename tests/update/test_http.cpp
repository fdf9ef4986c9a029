/*
 * Fetches over HTTPS from a local TLS server that plays back canned answers, and checks what the
 * caller gets: the body, an exact failure message, or the pieces handed to a receiver. A test
 * registers a CannedResponse for a path on a TlsServer, takes settings from quick() that trust
 * that server, and fetches with testing::get_body(), or with testing::get() when it needs the
 * callbacks of an HttpReceiver. The server's request counts show whether a refused fetch ever
 * reached it. The time-out tests measure with a steady clock, so their bounds and the delays of
 * the canned answers have to be changed together.
 */
#include <gtest/gtest.h>

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/update/tls_server.hpp"
#include "tests/update/http_wait.hpp"
#include "update/http_client.hpp"
#include "update/manifest.hpp"

namespace brisane {
namespace {

using testing::CannedResponse;
using testing::ServerCertificate;
using testing::TlsServer;
using Clock = std::chrono::steady_clock;

// The result holds this server's CA file, so it suits servers whose certificates chain to that
// authority. The overall limit and the rate floor keep their defaults; tests that need them set
// them on the returned copy.
HttpSettings quick(const TlsServer& server) {
    HttpSettings settings;
    settings.ca_file = server.ca_file();
    // Both limits reappear as "1.5 s" in the messages SilentServer expects and in its time bounds,
    // so a change here has to be made there too.
    settings.connect_timeout = std::chrono::milliseconds(1500);
    settings.stall_timeout = std::chrono::milliseconds(1500);
    return settings;
}

// Sets status and body only. Headers, delays and the reason keep their defaults until a test
// changes them on the returned value; with no reason set, the failures below name the standard
// phrase, such as "Not Found" for 404.
CannedResponse answer(int status, std::string body) {
    CannedResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// Holds no state: each test makes its own server, so paths and request counts are not shared
// between tests. The parameterized suites below derive from it.
class HttpClient : public ::testing::Test {};

TEST_F(HttpClient, ReadsTheBodyOverVerifiedTls) {
    TlsServer server;
    server.set("/m.json", answer(200, "{\"a\":1}"));
    // The last argument caps the body in bytes. 1024 is far above the 7 bytes sent, so the cap
    // plays no part here.
    const auto body = testing::get_body(server.url("/m.json"), quick(server), 1024);
    ASSERT_TRUE(body.ok()) << body.message();
    EXPECT_EQ(*body, "{\"a\":1}");
}

// One row of the status table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct StatusCase {
    const char* name;
    CannedResponse response;
    const char* failure;  // nullptr: the body is read
};

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second ::testing::Test
// base beside the one that HttpClient already has.
class AnswerStatus : public HttpClient, public ::testing::WithParamInterface<StatusCase> {};

// Only a 2xx answer is a body; any other fails by its status, whatever the body holds.
TEST_P(AnswerStatus, OnlyA2xxAnswerIsRead) {
    TlsServer server;
    server.set("/m.json", GetParam().response);
    const auto body = testing::get_body(server.url("/m.json"), quick(server), 1024);
    // The 204 row takes this branch as well: its empty body is a successful read, not a missing
    // answer.
    if (GetParam().failure == nullptr) {
        ASSERT_TRUE(body.ok()) << body.message();
        EXPECT_EQ(*body, GetParam().response.body);
    } else {
        ASSERT_FALSE(body.ok());
        EXPECT_EQ(body.message(), GetParam().failure);
    }
}

// Takes the answer by value so that it can wrap answer() inside a table row. The given reason
// replaces the standard phrase and reaches the failure message character for character, markup
// included.
CannedResponse with_reason(CannedResponse r, std::string reason) {
    r.reason = std::move(reason);
    return r;
}

// The 404 and 500 rows send a body to show that none of it gets into the message. A 302 without a
// Location gives nowhere to go, so it is reported by its status like the other error answers.
INSTANTIATE_TEST_SUITE_P(
    Table, AnswerStatus,
    ::testing::Values(StatusCase{"ok", answer(200, "body"), nullptr},
                      StatusCase{"no_content", answer(204, ""), nullptr},
                      StatusCase{"not_found", answer(404, "{\"a\":1}"),
                                 "the server answered 404 Not Found"},
                      StatusCase{"server_error", answer(500, "still a body"),
                                 "the server answered 500 Internal Server Error"},
                      StatusCase{"redirect_without_location", answer(302, "moved"),
                                 "the server answered 302 Found"},
                      StatusCase{"own_reason", with_reason(answer(503, ""), "Back <b>soon</b>"),
                                 "the server answered 503 Back <b>soon</b>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A Qt message handler is a plain function pointer and cannot capture a local vector, hence the
// static. The list outlives a test, so it must be cleared before the handler is installed.
std::vector<std::string>& qt_messages() {
    static std::vector<std::string> messages;
    return messages;
}

// The message type is ignored, so a debug line counts as much as a warning. While this handler is
// installed, Qt's default output is replaced.
void record_qt_message(QtMsgType, const QMessageLogContext&, const QString& text) {
    qt_messages().push_back(text.toStdString());
}

// An error status ends the transfer at its head, before Qt has reported the status as its own
// error: Qt must not be left to complain on stderr that its error came twice. The race is
// lost only now and then, so it is run many times.
TEST_F(HttpClient, AnErrorStatusLeavesQtNothingToSayOnStderr) {
    TlsServer server;
    server.set("/gone", answer(404, ""));
    server.set("/later", with_reason(answer(503, ""), "Back soon"));
    qt_messages().clear();
    // The handler is global to the process. The previous one is kept and put back before the
    // result is checked, so that later tests report as usual.
    const QtMessageHandler previous = qInstallMessageHandler(record_qt_message);
    for (int i = 0; i < 100; ++i) {
        // Odd rounds ask for /gone and even ones for /later, fifty each, so both a standard and a
        // custom reason are tried.
        EXPECT_FALSE(testing::get_body(server.url(i % 2 ? "/gone" : "/later"), quick(server), 64).ok());
    }
    qInstallMessageHandler(previous);
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(qt_messages().empty()) << qt_messages().front();
}

// The new address keeps the scheme, host and port of the first one, which is what the
// RefusedRedirect cases below lack. Location is absolute here; the later redirect tests also use a
// relative one.
TEST_F(HttpClient, FollowsAnHttpsRedirect) {
    TlsServer server;
    CannedResponse moved = answer(302, "");
    moved.headers = {{"Location", server.url("/new")}};
    server.set("/old", moved);
    server.set("/new", answer(200, "moved here"));
    const auto body = testing::get_body(server.url("/old"), quick(server), 1024);
    ASSERT_TRUE(body.ok()) << body.message();
    EXPECT_EQ(*body, "moved here");
}

struct RefusedServer {
    const char* name;
    ServerCertificate certificate;
};

class UntrustedServer : public HttpClient, public ::testing::WithParamInterface<RefusedServer> {};

// The zero count is the point: the fetch must fail during the handshake, before the path is sent,
// and not merely drop an answer it has already asked for.
TEST_P(UntrustedServer, FailsBeforeAnyRequestIsAnswered) {
    TlsServer server(GetParam().certificate);
    server.set("/m.json", answer(200, "secret"));
    const auto body = testing::get_body(server.url("/m.json"), quick(server), 1024);
    EXPECT_FALSE(body.ok());
    EXPECT_EQ(server.request_count("/m.json"), 0);
}

INSTANTIATE_TEST_SUITE_P(Certificates, UntrustedServer,
                         ::testing::Values(RefusedServer{"untrusted", ServerCertificate::untrusted},
                                           RefusedServer{"wrong_host",
                                                         ServerCertificate::wrong_host}),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of ReadsTheBodyOverVerifiedTls: an ordinary server is refused once its CA file
// is left out, which shows that the success there rests on ca_file.
TEST_F(HttpClient, WithoutTheTestAuthorityTheServerIsNotTrusted) {
    TlsServer server;
    server.set("/m.json", answer(200, "x"));
    HttpSettings settings = quick(server);
    settings.ca_file.clear();  // the system's store knows nothing of our test CA
    EXPECT_FALSE(testing::get_body(server.url("/m.json"), settings, 1024).ok());
}

TEST_F(HttpClient, RefusesAnythingButHttps) {
    TlsServer server;
    // Names the port of the running server, so that something does listen there and the failure
    // can be pinned on the scheme instead of on a refused connection.
    const std::string plain = "http://127.0.0.1:" + std::to_string(server.port()) + "/m.json";
    const auto direct = testing::get_body(plain, quick(server), 1024);
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(direct.message(), "only https addresses are fetched, not \"" + plain + "\"");
    EXPECT_EQ(server.request_count("/m.json"), 0);
}

// The location is a function because the ports are known only once the test has started its two
// servers, which is after the table has been set up.
struct RedirectCase {
    const char* name;
    std::function<std::string(const TlsServer& server, const TlsServer& other)> location;
};

class RefusedRedirect : public HttpClient, public ::testing::WithParamInterface<RedirectCase> {};

// The redirect is refused before it is followed: the place it names is never asked.
TEST_P(RefusedRedirect, IsNotFollowed) {
    TlsServer server;
    TlsServer other;
    // Both servers would answer /new with 200, so a redirect followed by mistake shows up as a
    // success or in the counts, not as a missing page.
    other.set("/new", answer(200, "elsewhere"));
    server.set("/new", answer(200, "elsewhere"));
    CannedResponse moved = answer(302, "");
    const std::string location = GetParam().location(server, other);
    moved.headers = {{"Location", location}};
    server.set("/old", moved);
    const auto body = testing::get_body(server.url("/old"), quick(server), 1024);
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.message(), "the server redirects to another scheme, host or port: " + location);
    EXPECT_EQ(server.request_count("/new") + other.request_count("/new"), 0);
}

// Each row changes one part of the address and keeps the others: the scheme, then the host, then
// the port. A check that skips one of the three fails exactly one row.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRedirect,
    ::testing::Values(
        RedirectCase{"plain_http",
                     [](const TlsServer& s, const TlsServer&) {
                         return "http://127.0.0.1:" + std::to_string(s.port()) + "/new";
                     }},
        // Refused before any name is looked up: no such host is ever asked.
        RedirectCase{"other_host",
                     [](const TlsServer& s, const TlsServer&) {
                         return "https://updates.brisane.invalid:" + std::to_string(s.port()) +
                                "/new";
                     }},
        RedirectCase{"other_port",
                     [](const TlsServer&, const TlsServer& other) { return other.url("/new"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// However Qt ends it (too many redirects, or a connection closed under the next one), a
// loop is a failure and never an empty answer, and it is not followed for long.
TEST_F(HttpClient, ARedirectLoopFailsWithinAFewRequests) {
    TlsServer server;
    CannedResponse loop = answer(302, "");
    // A relative Location is resolved against the address just asked, so each answer leads back to
    // the same path.
    loop.headers = {{"Location", "/loop"}};
    server.set("/loop", loop);
    const auto body = testing::get_body(server.url("/loop"), quick(server), 1024);
    ASSERT_FALSE(body.ok());
    EXPECT_TRUE(body.message() == "Too many redirects" ||
                body.message() == "the server sent no final answer")
        << body.message();
    // The first request and five redirects; Qt sends a request again on a connection that
    // closed under it, which a loaded machine makes happen more than once for one request.
    EXPECT_LE(server.request_count("/loop"), 18);
}

// Both answers carry X-Where with different values, so the value tells whose head was handed on. A
// single entry in the list shows that the 301 itself is kept from the receiver.
TEST_F(HttpClient, TheReceiverGetsTheHeadOfTheAnswerAfterTheRedirect) {
    TlsServer server;
    CannedResponse moved = answer(301, "");
    moved.headers = {{"Location", "/new"}, {"X-Where", "old"}};
    server.set("/old", moved);
    CannedResponse there = answer(200, "here");
    there.headers = {{"X-Where", "new"}};
    server.set("/new", there);
    std::vector<HttpAnswer> answers;
    HttpReceiver receiver;
    receiver.on_answer = [&](const HttpAnswer& a) -> Outcome<std::monostate> {
        // Keeps a copy, because the head is examined after the transfer has ended.
        answers.push_back(a);
        return std::monostate{};
    };
    receiver.on_body = [](std::string_view) -> Outcome<std::monostate> { return std::monostate{}; };
    ASSERT_TRUE(testing::get(server.url("/old"), quick(server), receiver).ok());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 200);
    // Compares the header name with its case, so the test also relies on the client handing on the
    // spelling "X-Where".
    const auto where = std::find_if(answers[0].headers.begin(), answers[0].headers.end(),
                                    [](const auto& h) { return h.first == "X-Where"; });
    ASSERT_NE(where, answers[0].headers.end());
    EXPECT_EQ(where->second, "new");
}

// A Failure from on_answer becomes the result with its text unchanged, and on_body is not called
// after it. A receiver can thus turn down an answer by its head before it has stored anything.
TEST_F(HttpClient, TheReceiversRefusalOfTheHeadEndsTheTransferBeforeTheBody) {
    TlsServer server;
    server.set("/p", answer(200, "body"));
    bool body_seen = false;
    HttpReceiver receiver;
    receiver.on_answer = [](const HttpAnswer&) -> Outcome<std::monostate> {
        return Failure{"not this one"};
    };
    receiver.on_body = [&](std::string_view) -> Outcome<std::monostate> {
        body_seen = true;
        return std::monostate{};
    };
    const auto result = testing::get(server.url("/p"), quick(server), receiver);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.message(), "not this one");
    EXPECT_FALSE(body_seen);
}

// The cap is inclusive: with a limit of 2048, a body of 2048 bytes is read and one of 2049 fails.
// The longer body is an error and is not cut to fit.
TEST_F(HttpClient, CapsTheBody) {
    TlsServer server;
    server.set("/big", answer(200, std::string(2049, 'x')));
    server.set("/fits", answer(200, std::string(2048, 'x')));
    EXPECT_FALSE(testing::get_body(server.url("/big"), quick(server), 2048).ok());
    EXPECT_TRUE(testing::get_body(server.url("/fits"), quick(server), 2048).ok());
}

// The silence function alters an ordinary 200 answer with 1000 bytes of body, so that the server
// stops or drags at one chosen stage.
struct SilentCase {
    const char* name;
    std::function<void(CannedResponse&)> silence;
    const char* failure;
};

class SilentServer : public HttpClient, public ::testing::WithParamInterface<SilentCase> {};

// Each silence is named for what it is: a head that trickles in is no answer, although the
// server was not silent.
TEST_P(SilentServer, EndsAfterTheTimeOutNotBefore) {
    TlsServer server;
    CannedResponse r = answer(200, std::string(1000, 'x'));
    GetParam().silence(r);
    server.set("/m.json", r);
    // Started after the server is up, so that its start is not counted as waiting.
    const auto start = Clock::now();
    const auto body = testing::get_body(server.url("/m.json"), quick(server), 4096);
    const auto waited = Clock::now() - start;
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.message(), GetParam().failure);
    // The lower bound proves that the limit ended the fetch and not some earlier error; its 100 ms
    // of slack allow for timer rounding. The upper bound leaves room for a loaded machine.
    EXPECT_GE(waited, std::chrono::milliseconds(1400));
    EXPECT_LT(waited, std::chrono::milliseconds(4000));
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, SilentServer,
    ::testing::Values(SilentCase{"no_handshake", [](CannedResponse& r) { r.never_handshake = true; },
                                 "no secure connection within 1.5 s"},
                      SilentCase{"no_answer", [](CannedResponse& r) { r.never_answer = true; },
                                 "the server sent no answer within 1.5 s"},
                      SilentCase{"head_a_byte_at_a_time",
                                 [](CannedResponse& r) {
                                     // Each gap of 100 ms is far below the limit of 1.5 s, so this
                                     // row passes only if the limit covers the head as a whole and
                                     // is not restarted by each byte.
                                     r.head_interval = std::chrono::milliseconds(100);
                                 },
                                 "the server sent no answer within 1.5 s"},
                      SilentCase{"stops_mid_body", [](CannedResponse& r) { r.stall_after = 10; },
                                 "the server sent nothing for 1.5 s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClient, ASlowButSteadyServerIsNotAStall) {
    // Each wait is shorter than the stall limit although the whole transfer is longer.
    TlsServer server;
    // Six bytes with 400 ms between them take about 2 s, longer than the stall limit of 1.5 s. The
    // fetch succeeds only if each byte starts the wait anew.
    CannedResponse r = answer(200, std::string(6, 'x'));
    r.trickle_bytes = 1;
    r.trickle_interval = std::chrono::milliseconds(400);
    server.set("/slow", r);
    const auto body = testing::get_body(server.url("/slow"), quick(server), 4096);
    ASSERT_TRUE(body.ok()) << body.message();
    EXPECT_EQ(*body, "xxxxxx");
}

TEST_F(HttpClient, ARateFloorEndsATrickle) {
    TlsServer server;
    CannedResponse r = answer(200, std::string(100, 'x'));
    r.trickle_bytes = 1;
    // About 10 bytes arrive in each window of 1000 ms, against a floor of 1000, while the single
    // gaps stay far below the stall limit. The whole body would take about 10 s, so ending within
    // 5 s shows that the fetch was cut short.
    r.trickle_interval = std::chrono::milliseconds(100);
    server.set("/loris", r);
    HttpSettings settings = quick(server);
    settings.rate_window = std::chrono::milliseconds(1000);
    settings.min_bytes_per_window = 1000;
    const auto start = Clock::now();
    const auto body = testing::get_body(server.url("/loris"), settings, 4096);
    EXPECT_FALSE(body.ok());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

// A server that keeps each wait short and sends enough for any rate floor still cannot
// hold a request longer than its overall limit.
TEST_F(HttpClient, TheOverallLimitEndsATrickleThatPassesEveryOtherCheck) {
    TlsServer server;
    CannedResponse r = answer(200, std::string(100, 'x'));
    r.trickle_bytes = 1;
    // 100 bytes at this pace need about 5 s. The upper bound of 3 s below therefore tells a fetch
    // ended by the limit of 1 s from one that ran to its end.
    r.trickle_interval = std::chrono::milliseconds(50);
    server.set("/trickle", r);
    HttpSettings settings = quick(server);
    settings.overall_timeout = std::chrono::milliseconds(1000);
    const auto start = Clock::now();
    const auto body = testing::get_body(server.url("/trickle"), settings, 4096);
    const auto waited = Clock::now() - start;
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.message(), "the server took longer than 1.0 s to answer");
    EXPECT_GE(waited, std::chrono::milliseconds(950));
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
}

// The same trickle as above, but 5 bytes need only about 250 ms of the 2 s allowed: a slow body is
// no failure as long as it ends in time.
TEST_F(HttpClient, AnAnswerWithinTheOverallLimitIsRead) {
    TlsServer server;
    CannedResponse r = answer(200, std::string(5, 'x'));
    r.trickle_bytes = 1;
    r.trickle_interval = std::chrono::milliseconds(50);
    server.set("/trickle", r);
    HttpSettings settings = quick(server);
    settings.overall_timeout = std::chrono::milliseconds(2000);
    const auto body = testing::get_body(server.url("/trickle"), settings, 4096);
    ASSERT_TRUE(body.ok()) << body.message();
    EXPECT_EQ(*body, "xxxxx");
}

TEST_F(HttpClient, HandsTheBodyOnInPiecesOfAtMost8192Bytes) {
    TlsServer server;
    // More than twelve times 8192, so the body has to come in at least 13 pieces. The total shows
    // that nothing is lost or repeated between them.
    server.set("/p", answer(200, std::string(100'000, 'y')));
    std::size_t total = 0;
    std::size_t largest = 0;
    bool empty_piece = false;
    // on_answer is left unset: a receiver may take the body without asking for the head.
    HttpReceiver receiver;
    receiver.on_body = [&](std::string_view piece) -> Outcome<std::monostate> {
        total += piece.size();
        largest = std::max(largest, piece.size());
        empty_piece = empty_piece || piece.empty();
        return std::monostate{};
    };
    ASSERT_TRUE(testing::get(server.url("/p"), quick(server), receiver).ok());
    EXPECT_EQ(total, 100'000u);
    EXPECT_LE(largest, 8192u);
    EXPECT_FALSE(empty_piece);
}

// The text of a Failure from on_body comes back as it was given, with nothing added by the client,
// so the caller can tell its own errors from those of the network.
TEST_F(HttpClient, AReceiversFailureBecomesTheResult) {
    TlsServer server;
    server.set("/p", answer(200, "body"));
    HttpReceiver receiver;
    receiver.on_body = [](std::string_view) -> Outcome<std::monostate> {
        return Failure{"disk full"};
    };
    const auto result = testing::get(server.url("/p"), quick(server), receiver);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.message(), "disk full");
}

// Checks the values only and fetches nothing. The overall limit of 30 s ends a check even when no
// single wait reaches its 10 s.
TEST(ManifestSettings, TheCheckWaitsTenSecondsAtATimeAndThirtyInAll) {
    const HttpSettings s = manifest_http_settings("ca.pem");
    EXPECT_EQ(s.ca_file, "ca.pem");
    EXPECT_EQ(s.connect_timeout, std::chrono::seconds(10));
    EXPECT_EQ(s.stall_timeout, std::chrono::seconds(10));
    EXPECT_EQ(s.overall_timeout, std::chrono::seconds(30));
}

}  // namespace
}  // namespace brisane
