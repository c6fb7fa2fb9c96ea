#include "Platform/Network/HttpExchange.h"

#include "Core/Utf8.h"

#include <QIODevice>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace vorlane {

namespace {

// Bytes of the reply the socket takes from the system before they are read: the transfer waits
// while they are not, so a reply past its cap ends within this much of it.
constexpr qint64 kReadBuffer = 256 * 1024;
// Bytes of the request handed to the socket ahead of what it has sent.
constexpr qint64 kWriteAhead = 256 * 1024;
constexpr qint64 kWriteChunk = 64 * 1024;

QByteArray hostHeader(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const int port = url.port(https ? 443 : 80);
    if (port != (https ? 443 : 80)) host += ':' + QByteArray::number(port);
    return host;
}

bool isReservedHeader(const QByteArray& name) {
    for (const char* reserved : {"host", "content-length", "connection", "accept-encoding", "transfer-encoding"})
        if (name.compare(reserved, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

HttpExchange::HttpExchange(HttpRequest request) : m_request(std::move(request)), m_parser(m_request.maxReplyBytes) {}

HttpExchange::~HttpExchange() {
    if (m_socket) m_socket->abort();
}

void HttpExchange::start() {
    const QUrl& url = m_request.url;
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        fail(HttpError::Reason::timedOut, "no whole reply within " + std::to_string(m_request.timeout.count()) + " ms");
    });
    m_deadline->start(std::max<std::chrono::milliseconds>(m_request.timeout, std::chrono::milliseconds(1)));

    if (m_request.method != "GET") {
        m_bodySize = m_request.bodyDevice ? m_request.bodyDevice->size() : m_request.body.size();
    }
    if (https) {
        auto* socket = new QSslSocket(this);
        m_socket = socket;
        connect(socket, &QSslSocket::encrypted, this, &HttpExchange::sendHead);
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QAbstractSocket::connected, this, &HttpExchange::sendHead);
    }
    m_socket->setReadBufferSize(kReadBuffer);
    connect(m_socket, &QIODevice::readyRead, this, &HttpExchange::receive);
    connect(m_socket, &QIODevice::bytesWritten, this, &HttpExchange::sendBody);
    connect(m_socket, &QAbstractSocket::disconnected, this, &HttpExchange::closed);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) return closed();
        fail(HttpError::Reason::unreachable, utf8::elided(m_socket->errorString().toStdString(), 300));
    });
    const quint16 port = static_cast<quint16>(url.port(https ? 443 : 80));
    if (https) static_cast<QSslSocket*>(m_socket)->connectToHostEncrypted(url.host(), port);
    else m_socket->connectToHost(url.host(), port);
}

void HttpExchange::sendHead() {
    if (m_done) return;
    const QUrl& url = m_request.url;
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = m_request.method + ' ' + target + " HTTP/1.1\r\n";
    head += "Host: " + hostHeader(url) + "\r\n";
    head += "Connection: close\r\nAccept-Encoding: identity\r\n";
    for (const auto& [name, value] : m_request.headers)
        if (!isReservedHeader(name)) head += name + ": " + value + "\r\n";
    if (m_request.method != "GET") head += "Content-Length: " + QByteArray::number(m_bodySize) + "\r\n";
    head += "\r\n";
    m_socket->write(head);
    sendBody();
}

void HttpExchange::sendBody() {
    if (m_done || m_bodySent >= m_bodySize) return;
    while (m_bodySent < m_bodySize && m_socket->bytesToWrite() < kWriteAhead) {
        const qint64 want = std::min<qint64>(kWriteChunk, m_bodySize - m_bodySent);
        QByteArray chunk;
        if (m_request.bodyDevice) {
            chunk = m_request.bodyDevice->read(want);
            if (chunk.isEmpty()) return fail(HttpError::Reason::unreachable, "the request's body could not be read");
        } else {
            chunk = m_request.body.mid(m_bodySent, want);
        }
        m_bodySent += chunk.size();
        m_socket->write(chunk);
    }
}

void HttpExchange::receive() {
    while (!m_done && m_socket->bytesAvailable() > 0) {
        const QByteArray bytes = m_socket->read(kReadBuffer);
        m_parser.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (m_parser.state() != HttpReplyParser::State::reading) return end();
    }
}

void HttpExchange::closed() {
    if (m_done) return;
    receive();
    if (m_done) return;
    m_parser.finish();
    end();
}

void HttpExchange::end() {
    if (m_done) return;
    switch (m_parser.state()) {
    case HttpReplyParser::State::reading: return;
    case HttpReplyParser::State::done:
        m_reply = HttpReply{m_parser.status(), std::move(m_parser.body())};
        break;
    case HttpReplyParser::State::failed:
        switch (m_parser.failure()) {
        case HttpReplyParser::Failure::tooLarge:
            return fail(HttpError::Reason::replyTooLarge,
                        "a reply went past " + std::to_string(m_request.maxReplyBytes) + " bytes");
        case HttpReplyParser::Failure::encoded: return fail(HttpError::Reason::unreadableReply, m_parser.failureText());
        case HttpReplyParser::Failure::malformed:
        case HttpReplyParser::Failure::none: return fail(HttpError::Reason::unreachable, m_parser.failureText());
        }
    }
    m_done = true;
    m_deadline->stop();
    m_socket->abort();
    emit done();
}

void HttpExchange::fail(HttpError::Reason reason, std::string logText) {
    if (m_done) return;
    m_done = true;
    m_error.emplace(reason, std::move(logText));
    m_deadline->stop();
    m_socket->abort();
    emit done();
}

void HttpExchange::stop() {
    if (m_done) return;
    m_done = true;
    m_stopped = true;
    m_deadline->stop();
    if (m_socket) m_socket->abort();
    emit done();
}

}  // namespace vorlane
