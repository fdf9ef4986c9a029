#include "update/http_client.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <optional>
#include <utility>

namespace brisane {
namespace {

constexpr int kMaxRedirects = 5;
// What Qt may hold of the body before the receiver has taken it: once it holds this much it
// stops reading from the server, so that a fast server cannot fill the memory.
constexpr qint64 kHeldBodyBytes = 256 * 1024;
// A server's reason phrase is shown to the user: a sentence is enough of it.
constexpr qsizetype kMaxReasonBytes = 100;

std::string seconds_text(std::chrono::milliseconds ms) {
    return std::to_string(ms.count() / 1000) + "." + std::to_string(ms.count() % 1000 / 100) + " s";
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
    // Qt refuses a redirect to another scheme, host or port before it asks anything there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(static_cast<int>(settings.stall_timeout.count()));
    // The bytes received are the file itself: no content coding is asked for or undone.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

QTimer* single_shot(QObject* owner, std::chrono::milliseconds after) {
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(after);
    return timer;
}

// One request, from its start to its end; a child of the manager, deleted once it has ended.
class Transfer : public QObject {
  public:
    Transfer(QNetworkAccessManager& network, const QUrl& url, const HttpSettings& settings,
             HttpReceiver receiver)
        : QObject(&network), settings_(settings), receiver_(std::move(receiver)), origin_(url) {
        reply_ = network.get(request_for(url, settings_));
        reply_->setParent(this);
        reply_->setReadBufferSize(kHeldBodyBytes);
        connect(reply_, &QNetworkReply::encrypted, this, &Transfer::encrypted);
        connect(reply_, &QNetworkReply::metaDataChanged, this, &Transfer::head);
        connect(reply_, &QNetworkReply::readyRead, this, &Transfer::read_body);
        connect(reply_, &QNetworkReply::finished, this, &Transfer::finished);
        start_timers();
    }

    // Destroyed with its manager, the transfer ends without a word to its receiver.
    ~Transfer() override {
        if (reply_) reply_->disconnect(this);
    }

  private:
    void start_timers() {
        QTimer* connecting = single_shot(this, settings_.connect_timeout);
        connect(connecting, &QTimer::timeout, this, [this] {
            if (!encrypted_) end(Failure{"no secure connection within " +
                                          seconds_text(settings_.connect_timeout)});
        });
        connecting->start();
        if (settings_.overall_timeout.count() > 0) {
            QTimer* overall = single_shot(this, settings_.overall_timeout);
            connect(overall, &QTimer::timeout, this, [this] {
                end(Failure{"the server took longer than " +
                             seconds_text(settings_.overall_timeout) + " to answer"});
            });
            overall->start();
        }
    }

    // The rate floor counts from the first secure connection on, one window after another
    // (a redirect's new connection is encrypted again).
    void encrypted() {
        if (std::exchange(encrypted_, true) || settings_.rate_window.count() <= 0) return;
        auto* rate = new QTimer(this);
        rate->setInterval(settings_.rate_window);
        connect(rate, &QTimer::timeout, this, [this] {
            if (received_ - received_at_window_start_ < settings_.min_bytes_per_window) {
                return end(Failure{"the server sends too slowly (under " +
                                    std::to_string(settings_.min_bytes_per_window) +
                                    " bytes in " + seconds_text(settings_.rate_window) + ")"});
            }
            received_at_window_start_ = received_;
        });
        rate->start();
    }

    int status() const {
        return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // A 3xx head is held back until Qt has followed it or, when it cannot (no Location, a
    // 304), until the reply ends: the head that counts is the last one. Nor is a 1xx head
    // final; Qt also reports 100 for a redirected request whose own head has yet to come.
    bool head_pending() const {
        return (status() / 100 == 3 || status() / 100 == 1) && !reply_->isFinished();
    }

    void head() {
        if (answered_ || ended_ || head_pending()) return;
        if (auto answered = answer(); !answered) end(answered.failure());
    }

    // Hands the final answer's head to the receiver once; an answer that is not 2xx fails.
    Outcome<std::monostate> answer() {
        if (answered_) return std::monostate{};
        const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!code.isValid()) return std::monostate{};
        answered_ = true;
        HttpAnswer answer;
        answer.status = code.toInt();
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
        QByteArray reason =
            reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        std::string text = std::to_string(status());
        if (!reason.isEmpty()) text += " " + reason.left(kMaxReasonBytes).toStdString();
        return text;
    }

    // Hashing and writing happen here, a piece at a time, as Qt hands the body over.
    void read_body() {
        if (ended_ || head_pending()) return;
        if (auto answered = answer(); !answered) return end(answered.failure());
        char piece[kHttpPieceBytes];
        while (!ended_) {
            const qint64 got = reply_->read(piece, sizeof piece);
            if (got <= 0) break;
            received_ += static_cast<std::uint64_t>(got);
            auto handed = receiver_.on_body(std::string_view(piece, static_cast<std::size_t>(got)));
            if (!handed) return end(handed.failure());
        }
    }

    void finished() {
        if (ended_) return;
        // Qt's own ends come before any head it kept: the head of a refused redirect is no answer.
        switch (reply_->error()) {
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::OperationCanceledError:
            return end(Failure{qt_failure()});
        default:
            break;
        }
        read_body();
        if (ended_) return;
        if (reply_->error() != QNetworkReply::NoError) return end(Failure{qt_failure()});
        if (auto answered = answer(); !answered) return end(answered.failure());
        if (!answered_) return end(Failure{"the server sent no answer"});
        end(std::monostate{});
    }

    // What Qt's own ending of the transfer means, in the words of our other failures.
    std::string qt_failure() const {
        switch (reply_->error()) {
        case QNetworkReply::InsecureRedirectError:
            return "the server redirects to another scheme, host or port: " + redirect_target();
        case QNetworkReply::OperationCanceledError: {  // Qt's transfer time-out
            const std::string limit = seconds_text(settings_.stall_timeout);
            if (!encrypted_) return "no secure connection within " + limit;
            if (!answered_) return "the server sent no answer within " + limit;
            return "the server sent nothing for " + limit;
        }
        default:
            return reply_->errorString().toStdString();
        }
    }

    std::string redirect_target() const {
        const QByteArray location = reply_->rawHeader("Location");
        if (location.isEmpty()) return origin_.toString().toStdString();
        return origin_.resolved(QUrl::fromEncoded(location)).toString().toStdString();
    }

    // Only the first end counts: the first failure, or the whole answer.
    void end(const Outcome<std::monostate>& outcome) {
        if (ended_) return;
        ended_ = true;
        reply_->disconnect(this);
        for (QTimer* timer : findChildren<QTimer*>()) timer->stop();
        // The reply goes with the transfer, which closes its connection. It is not aborted:
        // Qt may have its own end of it under way (an error status is reported apart from the
        // head), and an abort before that arrives has Qt complain on stderr of a second error.
        deleteLater();
        if (receiver_.on_end) receiver_.on_end(outcome);
    }

    const HttpSettings settings_;
    const HttpReceiver receiver_;
    const QUrl origin_;
    QPointer<QNetworkReply> reply_;
    bool ended_ = false;
    bool answered_ = false;
    bool encrypted_ = false;
    std::uint64_t received_ = 0;
    std::uint64_t received_at_window_start_ = 0;
};

}  // namespace

void http_get(QNetworkAccessManager& network, const std::string& url,
              const HttpSettings& settings, HttpReceiver receiver) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != "https" || address.host().isEmpty()) {
        // Reported as any other end: from the event loop, never inside the call.
        QTimer::singleShot(0, &network, [url, on_end = std::move(receiver.on_end)] {
            if (on_end) on_end(Failure{"only https addresses are fetched, not \"" + url + "\""});
        });
        return;
    }
    new Transfer(network, address, settings, std::move(receiver));
}

void http_get_body(QNetworkAccessManager& network, const std::string& url,
                   const HttpSettings& settings, std::size_t max_bytes,
                   std::function<void(const Outcome<std::string>& body)> on_end) {
    auto body = std::make_shared<std::string>();
    HttpReceiver receiver;
    receiver.on_body = [body, max_bytes](std::string_view piece) -> Outcome<std::monostate> {
        if (body->size() + piece.size() > max_bytes) {
            return Failure{"the answer is longer than " + std::to_string(max_bytes) + " bytes"};
        }
        body->append(piece);
        return std::monostate{};
    };
    receiver.on_end = [body, on_end = std::move(on_end)](const Outcome<std::monostate>& ended) {
        if (!ended) return on_end(ended.failure());
        on_end(std::move(*body));
    };
    http_get(network, url, settings, std::move(receiver));
}

}  // namespace brisane
