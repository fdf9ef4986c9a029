#include "update/http_client.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace brisane {
namespace {

using Clock = std::chrono::steady_clock;

// What Qt may hold of the body before this thread has taken it: the transfer waits rather
// than let a fast server fill the memory. Qt's network thread stops reading once it holds
// this much, until this thread has taken it; on a busy machine this thread may wait a few
// milliseconds for a processor, and with 64 KiB Qt would stop at every such wait. 1 MiB
// keeps the 200 MB loopback stream going on a loaded machine, for a few MiB more memory.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// One read takes all that Qt holds, so that Qt's network thread has its buffer back at
// once and fetches the next bytes while these are handed on piece by piece; read 8 KiB at
// a time, it would only be let go on at the last piece of each batch. Qt holds the body in
// the blocks its network thread read; taken as a QByteArray, a read of all it holds when
// that is one block hands the block itself over instead of copying it.
constexpr qint64 kTakeBytes = kReadBufferBytes + kHttpPieceBytes;
constexpr int kMaxRedirects = 5;
// A server's reason phrase is shown to the user: a sentence is enough of it.
constexpr qsizetype kMaxReasonBytes = 100;

std::string seconds_text(std::chrono::milliseconds ms) {
    return std::to_string(ms.count() / 1000) + "." + std::to_string(ms.count() % 1000 / 100) + " s";
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

bool same_origin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(443) == b.port(443);
}

// The request's TLS settings: peer and host name verified, against `ca_file` alone
// when one is given.
QSslConfiguration tls_configuration(const std::string& ca_file) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    if (!ca_file.empty()) {
        tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(ca_file)));
    }
    return tls;
}

QNetworkRequest request_for(const QUrl& url, const HttpSettings& settings) {
    QNetworkRequest request(url);
    request.setSslConfiguration(tls_configuration(settings.ca_file));
    // Each redirect is looked at before it is followed (Transfer::redirected).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // The bytes received are the file itself: no content coding is asked for or undone.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

// One request, from its start to the end of its own event loop.
class Transfer {
  public:
    Transfer(const HttpSettings& settings, const HttpReceiver& receiver)
        : settings_(settings), receiver_(receiver) {}

    Outcome<std::monostate> run(const QUrl& url) {
        QNetworkAccessManager manager;
        reply_.reset(manager.get(request_for(url, settings_)));
        origin_ = url;
        reply_->setReadBufferSize(kReadBufferBytes);
        connect_signals();
        QTimer clock;
        clock.setTimerType(Qt::PreciseTimer);
        QObject::connect(&clock, &QTimer::timeout, &loop_, [this] { check_time(); });
        clock.start(tick_interval());
        if (!done_) loop_.exec();
        clock.stop();
        reply_.reset();
        // Qt's own helpers of this request are deleted later: here, before the thread ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (failure_) return *failure_;
        return std::monostate{};
    }

  private:
    void connect_signals() {
        QNetworkReply* reply = reply_.get();
        QObject::connect(reply, &QNetworkReply::redirected, &loop_,
                         [this](const QUrl& to) { redirected(to); });
        QObject::connect(reply, &QNetworkReply::encrypted, &loop_, [this] { encrypted(); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop_, [this] { head(); });
        QObject::connect(reply, &QNetworkReply::readyRead, &loop_, [this] { read_body(); });
        QObject::connect(reply, &QNetworkReply::finished, &loop_, [this] { finished(); });
    }

    std::chrono::milliseconds tick_interval() const {
        std::chrono::milliseconds shortest = settings_.connect_timeout;
        for (const auto limit :
             {settings_.stall_timeout, settings_.rate_window, settings_.overall_timeout}) {
            if (limit.count() > 0) shortest = std::min(shortest, limit);
        }
        return std::clamp(shortest / 20, std::chrono::milliseconds(10),
                          std::chrono::milliseconds(500));
    }

    // Records the first failure and ends the transfer.
    void fail(Failure failure) {
        if (!failure_) failure_ = std::move(failure);
        if (!reply_->isFinished()) reply_->abort();
        end();
    }

    void end() {
        done_ = true;
        loop_.quit();
    }

    void redirected(const QUrl& to) {
        if (to.scheme() != "https" || !same_origin(to, origin_)) {
            return fail(Failure{"the server redirects to another scheme, host or port: " +
                                utf8(to.toString())});
        }
        reply_->redirectAllowed();
    }

    void encrypted() {
        connected_ = true;
        last_data_ = window_start_ = Clock::now();
        received_at_window_start_ = received_;
    }

    // A 3xx head is held back until Qt has followed it or, when it cannot (no Location, a
    // 304), until the reply ends: the head that counts is the last one. Nor is a 1xx head
    // final; Qt also reports 100 for a redirected request whose own head has yet to come.
    bool head_pending() const {
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return (status / 100 == 3 || status / 100 == 1) && !reply_->isFinished();
    }

    void head() {
        if (answered_ || failure_ || head_pending()) return;
        if (auto answered = answer(); !answered) fail(answered.failure());
    }

    // Hands the final answer's head to the receiver once; an answer that is not 2xx fails.
    Outcome<std::monostate> answer() {
        if (answered_) return std::monostate{};
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return std::monostate{};
        answered_ = true;
        HttpAnswer answer;
        answer.status = status.toInt();
        // Qt may end a redirected request, the connection closed, before its head came.
        if (answer.status / 100 == 1) return Failure{"the server sent no final answer"};
        if (answer.status / 100 != 2) return Failure{"the server answered " + status_text()};
        for (const auto& [name, value] : reply_->rawHeaderPairs()) {
            answer.headers.emplace_back(name.toStdString(), value.toStdString());
        }
        if (receiver_.on_answer) return receiver_.on_answer(answer);
        return std::monostate{};
    }

    std::string status_text() const {
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QByteArray reason =
            reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        std::string text = std::to_string(status);
        if (!reason.isEmpty()) text += " " + reason.left(kMaxReasonBytes).toStdString();
        return text;
    }

    void read_body() {
        if (failure_) return;
        if (head_pending()) return;
        if (auto answered = answer(); !answered) return fail(answered.failure());
        while (reply_->bytesAvailable() > 0) {
            const QByteArray taken = reply_->read(std::min(reply_->bytesAvailable(), kTakeBytes));
            const qint64 got = taken.size();
            if (got <= 0) break;
            last_data_ = Clock::now();
            received_ += static_cast<std::uint64_t>(got);
            std::string_view rest(taken.constData(), static_cast<std::size_t>(got));
            while (!rest.empty()) {
                const std::string_view piece = rest.substr(0, kHttpPieceBytes);
                rest.remove_prefix(piece.size());
                auto handed = receiver_.on_body(piece);
                if (!handed) return fail(handed.failure());
            }
        }
    }

    void finished() {
        if (!failure_) read_body();
        if (!failure_ && reply_->error() != QNetworkReply::NoError) {
            failure_ = Failure{utf8(reply_->errorString())};
        }
        if (!failure_) {
            if (auto answered = answer(); !answered)
                failure_ = answered.failure();
            else if (!answered_)
                failure_ = Failure{"the server sent no answer"};
        }
        end();
    }

    void check_time() {
        const auto now = Clock::now();
        const auto& s = settings_;
        if (s.overall_timeout.count() > 0 && now - start_ >= s.overall_timeout) {
            return fail(Failure{"the server took longer than " + seconds_text(s.overall_timeout) +
                                " to answer"});
        }
        if (!connected_) {
            if (now - start_ < s.connect_timeout) return;
            return fail(Failure{"no secure connection within " + seconds_text(s.connect_timeout)});
        }
        if (now - last_data_ > s.stall_timeout) {
            return fail(Failure{"the server sent nothing for " + seconds_text(s.stall_timeout)});
        }
        if (s.rate_window.count() > 0 && now - window_start_ >= s.rate_window) {
            if (received_ - received_at_window_start_ < s.min_bytes_per_window) {
                return fail(Failure{"the server sends too slowly (under " +
                                    std::to_string(s.min_bytes_per_window) + " bytes in " +
                                    seconds_text(s.rate_window) + ")"});
            }
            window_start_ = now;
            received_at_window_start_ = received_;
        }
    }

    const HttpSettings& settings_;
    const HttpReceiver& receiver_;
    QEventLoop loop_;
    std::unique_ptr<QNetworkReply> reply_;
    QUrl origin_;
    std::optional<Failure> failure_;
    bool done_ = false;
    bool answered_ = false;
    bool connected_ = false;
    const Clock::time_point start_ = Clock::now();
    Clock::time_point last_data_ = start_;
    Clock::time_point window_start_ = start_;
    std::uint64_t received_ = 0;
    std::uint64_t received_at_window_start_ = 0;
};

}  // namespace

Outcome<std::monostate> http_get(const std::string& url, const HttpSettings& settings,
                                 const HttpReceiver& receiver) {
    if (QCoreApplication::instance() == nullptr) {
        return Failure{"cannot start an HTTPS request before the application has started"};
    }
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != "https" || address.host().isEmpty()) {
        return Failure{"only https addresses are fetched, not \"" + url + "\""};
    }
    return Transfer(settings, receiver).run(address);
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
