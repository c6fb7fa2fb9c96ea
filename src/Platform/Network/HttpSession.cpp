#include "Platform/Network/HttpSession.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <qcoro/qcoronetworkreply.h>

#include <atomic>

namespace vorlane {

namespace {

std::string describe(HttpError::Reason reason) {
    switch (reason) {
    case HttpError::Reason::insecureAddress: return "The service's address must start with https://.";
    case HttpError::Reason::unreachable: return "The service could not be reached.";
    case HttpError::Reason::timedOut: return "The service did not answer in time.";
    case HttpError::Reason::replyTooLarge: return "The service's reply was too large.";
    }
    return "The service could not be reached.";
}

// Qt reports a reply with an HTTP status of 400 or more as an error of its own; those are replies,
// not failures of the transfer.
bool isStatusError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

// A reply still running when its request is left (an exception on the way) is aborted first.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply->isRunning()) reply->abort();
        reply->deleteLater();
    }
};

// What the reply's signals collect; shared with their handlers, which may outlive the request.
struct Transfer {
    QByteArray body;
    bool tooLarge = false;
    std::atomic<bool> stopped = false;
};

}  // namespace

HttpError::HttpError(Reason reason, std::string logText)
    : VorlaneError(describe(reason), std::move(logText)), m_reason(reason) {}

HttpSession& HttpSession::shared() {
    static HttpSession* const session = new HttpSession;   // lives as long as the process
    return *session;
}

HttpSession::HttpSession() : m_manager(std::make_unique<QNetworkAccessManager>()) {
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpSession::~HttpSession() = default;

bool HttpSession::isPermittedAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QCoro::Task<Outcome<HttpReply>> HttpSession::send(HttpRequest request, std::stop_token stop) {
    if (!isPermittedAddress(request.url))
        throw HttpError(HttpError::Reason::insecureAddress, "refused a request to a plain-http address off this machine");
    if (stop.stop_requested()) co_return Cancelled{};

    QNetworkRequest network(request.url);
    network.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    network.setTransferTimeout(static_cast<int>(std::max<int64_t>(request.timeout.count(), 1)));
    for (const auto& [name, value] : request.headers) network.setRawHeader(name, value);

    if (request.bodyDevice) network.setHeader(QNetworkRequest::ContentLengthHeader, request.bodyDevice->size());
    QNetworkReply* raw = request.method == "GET"  ? m_manager->get(network)
                         : request.bodyDevice     ? m_manager->sendCustomRequest(network, request.method, request.bodyDevice.get())
                                                  : m_manager->sendCustomRequest(network, request.method, request.body);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);
    // The reply may read its body until it is deleted, which comes later than this frame's end.
    if (request.bodyDevice) QObject::connect(raw, &QObject::destroyed, [device = request.bodyDevice] {});
    auto transfer = std::make_shared<Transfer>();
    const int64_t cap = request.maxReplyBytes;

    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, transfer, cap] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap && !transfer->tooLarge) {
            transfer->tooLarge = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, transfer, cap] {
        if (transfer->tooLarge) return;
        if (transfer->body.size() + raw->bytesAvailable() > cap) {
            transfer->tooLarge = true;
            raw->abort();
            return;
        }
        transfer->body.append(raw->readAll());
    });

    {
        // The stop may come from any thread; the abort runs on the reply's own. The callback is
        // gone before the reply is (declared after it), and a queued call to a deleted reply is
        // dropped by Qt.
        std::stop_callback onStop(stop, [raw, transfer] {
            transfer->stopped = true;
            QMetaObject::invokeMethod(raw, [raw] { raw->abort(); }, Qt::QueuedConnection);
        });
        co_await raw;
    }

    if (transfer->stopped) co_return Cancelled{};
    // An aborted reply is closed: only an open one can hold bytes not yet read.
    const qint64 rest = raw->isOpen() ? raw->bytesAvailable() : 0;
    if (!transfer->tooLarge && transfer->body.size() + rest > cap) transfer->tooLarge = true;
    if (transfer->tooLarge)
        throw HttpError(HttpError::Reason::replyTooLarge, "a reply went past " + std::to_string(cap) + " bytes");
    if (rest > 0) transfer->body.append(raw->readAll());

    const QNetworkReply::NetworkError error = raw->error();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError)
        throw HttpError(HttpError::Reason::timedOut, "no transfer for " + std::to_string(request.timeout.count()) + " ms");
    if (error != QNetworkReply::NoError && !isStatusError(error))
        throw HttpError(HttpError::Reason::unreachable, raw->errorString().toStdString());
    if (!status.isValid()) throw HttpError(HttpError::Reason::unreachable, "the reply was not an HTTP reply");

    co_return HttpReply{status.toInt(), std::move(transfer->body)};
}

}  // namespace vorlane
