#include "Platform/Instance/SingleInstance.h"

#include "Core/Utf8.h"
#include "Platform/Log.h"
#include "Platform/StandardFolders.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
    if (m_listener >= 0) {
        delete m_notifier;
        ::close(m_listener);
        ::unlink(socketPath().c_str());
    }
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
    const std::string bytes = OpenMessageCodec::encode(request);
    while (remaining() > 0) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(remaining())) {
            socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
            // The answer tells that the request was taken; the first instance then closes. A close
            // without it: the first is busy with other peers.
            QByteArray answer;
            if (socket.waitForBytesWritten(remaining()))
                while (!answer.contains('\0') && socket.waitForReadyRead(remaining())) answer += socket.readAll();
            if (answer.startsWith("ok")) return true;
        }
        QThread::msleep(20);
    }
    return false;
}

bool SingleInstance::listen() {
    const std::string path = socketPath().string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    auto fail = [&](const char* what) {
        Log::ui().warning("Could not listen for open requests: %s: %s", what, std::strerror(errno));
        if (m_listener >= 0) ::close(m_listener);
        m_listener = -1;
        return false;
    };
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return fail("the socket's path");
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());   // left by a process that ended without closing it; we hold the lock
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0) return fail("socket");
    if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail("bind");
    // Nobody can connect before listen(); the folder is the user's alone besides.
    if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0) return fail("chmod");
    if (::listen(m_listener, SOMAXCONN) != 0) return fail("listen");
    m_notifier = new QSocketNotifier(static_cast<qintptr>(m_listener), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    return true;
}

void SingleInstance::acceptPending() {
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            // Out of file descriptors or memory for now: the program goes on listening a moment later.
            Log::ui().warning("Open requests wait a moment: %s", std::strerror(errno));
            m_notifier->setEnabled(false);
            QTimer::singleShot(std::chrono::milliseconds(200), m_notifier, [notifier = m_notifier] { notifier->setEnabled(true); });
            return;
        }
        // Connections being served, and those closed but not yet deleted.
        const auto peers = findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size();
        if (peers < kMostPeers) m_crowdLogged = false;
        if (peers >= kMostPeers) {
            ::close(fd);
            if (!m_crowdLogged) Log::ui().warning("Too many open requests at once; more are turned away until there are fewer");
            m_crowdLogged = true;
            continue;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        accept(socket);
    }
}

void SingleInstance::accept(QLocalSocket* socket) {
    socket->setParent(this);
    const auto peer = localPeerUserId(socket->socketDescriptor());
    if (!peer || *peer != currentUserId()) return refuse(socket, "the peer is another user");
    auto buffer = std::make_shared<std::string>();   // freed with the connection below
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, socket] { refuse(socket, "the request did not arrive in time"); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { refuse(socket, "the peer left before its request was complete"); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, timer] {
        const QByteArray chunk = socket->readAll();
        buffer->append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        if (buffer->size() > OpenMessageCodec::kMaxBytes) return refuse(socket, "the request is too long");
        if (!OpenMessageCodec::isComplete(*buffer)) return;
        timer->stop();
        std::string refusal;
        const auto message = OpenMessageCodec::decode(*buffer, &refusal);
        if (!message) return refuse(socket, refusal);
        socket->disconnect(this);
        socket->write("ok", 3);   // with its NUL
        socket->flush();
        socket->disconnectFromServer();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        emit openRequested(*message);
    });
    timer->start(kIdlePeer);
}

void SingleInstance::refuse(QLocalSocket* socket, const std::string& reason) {
    Log::ui().warning("Ignored an open request: %@", reason);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    emit requestRefused(QString::fromStdString(reason));
}

}  // namespace vorlane
