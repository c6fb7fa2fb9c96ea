#include "Platform/Instance/SingleInstance.h"

#include "Core/Utf8.h"
#include "Platform/Log.h"
#include "Platform/StandardFolders.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace vorlane {

// MARK: - Message

std::string OpenMessageCodec::encode(const OpenMessage& message) {
    std::string bytes(kMagic);
    bytes += '\0';
    if (message.newRecording) {
        bytes += kNewRecording;
        bytes += '\0';
    }
    if (message.file) {
        bytes += message.file->string();
        bytes += '\0';
    }
    bytes += '\0';
    return bytes;
}

bool OpenMessageCodec::isComplete(std::string_view bytes) {
    // No field is empty, so two NULs in a row end the message.
    return bytes.find(std::string_view("\0\0", 2)) != std::string_view::npos;
}

std::optional<OpenMessage> OpenMessageCodec::decode(std::string_view bytes, std::string* refusal) {
    auto refuse = [refusal](const char* why) -> std::optional<OpenMessage> {
        if (refusal) *refusal = why;
        return std::nullopt;
    };
    if (bytes.size() > kMaxBytes) return refuse("the request is too long");
    const std::size_t end = bytes.find(std::string_view("\0\0", 2));
    if (end == std::string_view::npos) return refuse("the request is incomplete");
    if (end + 2 != bytes.size()) return refuse("the request has bytes after its end");
    std::vector<std::string_view> fields;
    std::string_view rest = bytes.substr(0, end + 1);
    while (!rest.empty()) {
        const std::size_t nul = rest.find('\0');
        fields.push_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    if (fields.empty() || fields.front() != kMagic) return refuse("the request is not an open request");
    OpenMessage message;
    std::size_t next = 1;
    if (next < fields.size() && fields[next] == kNewRecording) {
        message.newRecording = true;
        ++next;
    }
    if (fields.size() > next + 1) return refuse("the request names more than one file");
    if (next < fields.size()) {
        const std::string_view path = fields[next];
        if (!utf8::isValid(path)) return refuse("the file name is not UTF-8");
        if (path.front() != '/') return refuse("the file name is not an absolute path");
        message.file = std::filesystem::path(std::string(path)).lexically_normal();
    }
    return message;
}

// MARK: - Peer credentials

std::optional<unsigned> localPeerUserId(qintptr socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (socketDescriptor < 0 ||
        ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return static_cast<unsigned>(credentials.uid);
}

unsigned currentUserId() { return static_cast<unsigned>(::getuid()); }

// MARK: - Instance

SingleInstance::SingleInstance(std::filesystem::path folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)) {
    qRegisterMetaType<OpenMessage>();
}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
    delete m_lock;
}

std::optional<std::filesystem::path> SingleInstance::defaultFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return std::nullopt;
    return std::filesystem::path(runtime) / "vorlane";
}

SingleInstance::Role SingleInstance::start(const OpenMessage& request) {
    try {
        StandardFolders::createPrivateFolders(m_folder);
        StandardFolders::requirePrivateFolder(m_folder);
    } catch (const std::exception& error) {
        Log::ui().warning("Running without single-instance handling: %@", error);
        return Role::standalone;
    }
    m_lock = new QLockFile(QString::fromStdString((m_folder / "instance.lock").string()));
    m_lock->setStaleLockTime(0);   // only a lock of a process that is gone is stale
    if (m_lock->tryLock(0)) return listen() ? Role::primary : Role::standalone;
    // Another launch holds the lock; it may still be on its way to listening.
    delete m_lock;
    m_lock = nullptr;
    if (forward(request)) return Role::forwarded;
    Log::ui().warning("The running instance did not answer; this launch runs on its own");
    return Role::standalone;
}

bool SingleInstance::forward(const OpenMessage& request) {
    const QString path = QString::fromStdString(socketPath().string());
    const auto deadline = std::chrono::steady_clock::now() + kPeerTimeout;
    auto remaining = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<long long>(left.count(), 0));
    };
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(remaining())) break;
        if (remaining() <= 0) return false;
        QThread::msleep(20);
    }
    const std::string bytes = OpenMessageCodec::encode(request);
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (!socket.waitForBytesWritten(remaining())) return false;
    // The answer tells that the request was taken; the first instance then closes.
    QByteArray answer;
    while (!answer.contains('\0') && socket.waitForReadyRead(remaining())) answer += socket.readAll();
    return answer.startsWith("ok");
}

bool SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = QString::fromStdString(socketPath().string());
    QLocalServer::removeServer(path);   // left by a process that ended without closing it; we hold the lock
    if (!m_server->listen(path)) {
        Log::ui().warning("Could not listen for open requests: %@", m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) accept(socket);
    });
    return true;
}

void SingleInstance::accept(QLocalSocket* socket) {
    socket->setParent(this);
    const auto peer = localPeerUserId(socket->socketDescriptor());
    if (!peer || *peer != currentUserId()) return refuse(socket, "the peer is another user");
    auto buffer = std::make_shared<std::string>();   // freed with the connection below
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, socket] { refuse(socket, "the request did not arrive in time"); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, timer] {
        const QByteArray chunk = socket->readAll();
        buffer->append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        if (buffer->size() > OpenMessageCodec::kMaxBytes) return refuse(socket, "the request is too long");
        if (!OpenMessageCodec::isComplete(*buffer)) return;
        timer->stop();
        std::string refusal;
        const auto message = OpenMessageCodec::decode(*buffer, &refusal);
        if (!message) return refuse(socket, refusal);
        socket->write("ok", 3);   // with its NUL
        socket->flush();
        socket->disconnectFromServer();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        emit openRequested(*message);
    });
    timer->start(kPeerTimeout);
}

void SingleInstance::refuse(QLocalSocket* socket, const std::string& reason) {
    Log::ui().warning("Ignored an open request: %@", reason);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    emit requestRefused(QString::fromStdString(reason));
}

}  // namespace vorlane
