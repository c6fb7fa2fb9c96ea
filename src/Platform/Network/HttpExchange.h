#pragma once

// One request and its reply over a connection of its own (HTTP/1.1, "Connection: close"), for
// HttpSession. The connection is read through a small buffer, so the reply's cap bounds what is
// held; the time-out covers the whole exchange; the request is sent once; the connection is closed
// when the exchange ends, however it ends. Main thread.

#include "Platform/Network/HttpReplyParser.h"
#include "Platform/Network/HttpSession.h"

#include <QObject>

#include <optional>

class QAbstractSocket;
class QTimer;

namespace vorlane {

class HttpExchange final : public QObject {
    Q_OBJECT

public:
    explicit HttpExchange(HttpRequest request);
    ~HttpExchange() override;

    void start();
    // Ends the exchange as stopped by the caller.
    void stop();

    bool isDone() const { return m_done; }
    bool wasStopped() const { return m_stopped; }
    // When done and not stopped: the reply, or the error.
    std::optional<HttpReply>& reply() { return m_reply; }
    const std::optional<HttpError>& error() const { return m_error; }

signals:
    void done();

private:
    void sendHead();
    void sendBody();
    void receive();
    void closed();
    void fail(HttpError::Reason reason, std::string logText);
    void end();

    HttpRequest m_request;
    QAbstractSocket* m_socket = nullptr;
    QTimer* m_deadline = nullptr;
    HttpReplyParser m_parser;
    int64_t m_bodySent = 0;
    int64_t m_bodySize = 0;
    bool m_done = false;
    bool m_stopped = false;
    std::optional<HttpReply> m_reply;
    std::optional<HttpError> m_error;
};

}  // namespace vorlane
