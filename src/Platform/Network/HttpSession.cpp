#include "Platform/Network/HttpSession.h"

#include "Platform/Network/HttpExchange.h"

#include <QHostAddress>
#include <QMetaObject>
#include <qcoro/qcorosignal.h>

namespace vorlane {

namespace {

std::string describe(HttpError::Reason reason) {
    switch (reason) {
    case HttpError::Reason::insecureAddress: return "The service's address must start with https://.";
    case HttpError::Reason::unreachable: return "The service could not be reached.";
    case HttpError::Reason::timedOut: return "The service did not answer in time.";
    case HttpError::Reason::replyTooLarge: return "The service's reply was too large.";
    case HttpError::Reason::unreadableReply: return "The service's reply couldn't be read.";
    }
    return "The service could not be reached.";
}

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

}  // namespace

HttpError::HttpError(Reason reason, std::string logText)
    : VorlaneError(describe(reason), std::move(logText)), m_reason(reason) {}

HttpSession& HttpSession::shared() {
    static HttpSession* const session = new HttpSession;   // lives as long as the process
    return *session;
}

HttpSession::HttpSession() = default;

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

    // Deleted later: the exchange ends inside a signal of its own socket.
    std::unique_ptr<HttpExchange, LaterDeleter> exchange(new HttpExchange(std::move(request)));
    HttpExchange* const raw = exchange.get();
    {
        // The stop may come from any thread; the exchange ends on its own. The callback is gone
        // before the exchange is (declared after it), and a queued call to a deleted object is
        // dropped by Qt.
        std::stop_callback onStop(stop, [raw] { QMetaObject::invokeMethod(raw, [raw] { raw->stop(); }, Qt::QueuedConnection); });
        raw->start();
        if (!raw->isDone()) co_await qCoro(raw, &HttpExchange::done);
    }
    if (raw->wasStopped()) co_return Cancelled{};
    if (raw->error()) throw *raw->error();
    co_return std::move(*raw->reply());
}

}  // namespace vorlane
