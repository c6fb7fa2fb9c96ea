#pragma once

// Requests to a web service over Qt Network's sockets (HTTP/1.1; TLS with the system's
// certificates for https), awaited as coroutines on the main thread.
//
// Rules every request follows, whoever makes it:
// - the address is https, or plain http to this machine only (127.0.0.0/8, ::1, "localhost");
//   anything else is refused before a connection is made;
// - redirects are never followed (a 3xx reply comes back as it is), so headers such as a
//   credential never travel to an address the caller did not name;
// - a reply body longer than the request's cap ends the transfer (HttpError replyTooLarge): the
//   reply is read through a small buffer and never holds more than the cap;
// - the time-out is the request's own and covers the whole transfer, however slowly bytes arrive;
//   it ends as HttpError timedOut, while a stop the caller requests ends as Cancelled;
// - each request has a connection of its own, closed when it ends however it ends, so no request
//   waits behind another; a request is sent once: a connection dropped before the reply is a
//   failure, never a resend (a POST reaches the service at most once);
// - a reply that is not HTTP/1.x, or whose head is malformed or longer than 64 KiB, is unreachable;
// - replies are asked for without compression; one compressed anyway is refused (unreadableReply).
// No header or body is ever logged.

#include "Core/Async/Cancelled.h"
#include "Core/VorlaneError.h"

#include <QByteArray>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

class QIODevice;

namespace vorlane {

struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Sent when the method is not GET (an empty POST body is sent as such). Implicitly shared: the
    // transfer reads it in chunks without copying it whole.
    QByteArray body;
    // Sent instead of `body` when set: a device open for reading with random access, read once in
    // chunks as the transfer goes, so a long file never sits in memory. Its size() is the
    // Content-Length. Main thread's device.
    std::shared_ptr<QIODevice> bodyDevice;
    std::chrono::milliseconds timeout{30'000};   // of the whole transfer
    int64_t maxReplyBytes = 8 << 20;
};

struct HttpReply {
    int status = 0;     // the HTTP status code; any code, 3xx included, is a reply
    QByteArray body;
};

class HttpError : public VorlaneError {
public:
    enum class Reason {
        insecureAddress,   // neither https nor this machine
        unreachable,       // no connection, the host unknown, the connection dropped, TLS refused, no HTTP reply…
        timedOut,          // the request's time-out passed
        replyTooLarge,     // the body went past the request's cap
        unreadableReply,   // the reply came in an encoding that was not asked for
    };
    HttpError(Reason reason, std::string logText);
    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};

class HttpSession {
public:
    // The process's one session, made on first use. Main thread.
    static HttpSession& shared();

    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // https anywhere, or http to a loopback address or "localhost".
    static bool isPermittedAddress(const QUrl& url);

    // Main thread. The reply, whatever its status; Cancelled once `stop` is requested (the transfer
    // is aborted). Throws HttpError.
    QCoro::Task<Outcome<HttpReply>> send(HttpRequest request, std::stop_token stop = {});
};

}  // namespace vorlane
