#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class QLocalSocket;
class QLockFile;
class QSocketNotifier;

namespace vorlane {

// What a later launch sends the first: the file it was asked to open, if any, and whether it asks
// for a new recording (the desktop entry's action). The bytes on the socket are "vorlane-open/1",
// NUL, then for a new recording the word "new-recording" and NUL, then at most one absolute path and
// NUL, then a closing NUL (paths can hold any byte but NUL, line feeds included).
struct OpenMessage {
    std::optional<std::filesystem::path> file;
    bool newRecording = false;
    bool operator==(const OpenMessage&) const = default;
};

struct OpenMessageCodec {
    OpenMessageCodec() = delete;

    static constexpr std::size_t kMaxBytes = 16 * 1024;   // a path is at most 4 KiB on Linux
    static constexpr std::string_view kMagic = "vorlane-open/1";
    static constexpr std::string_view kNewRecording = "new-recording";

    // The bytes of a message; the file, when given, must be absolute.
    static std::string encode(const OpenMessage& message);
    // Whether `bytes` hold a whole message (its closing NUL has arrived).
    static bool isComplete(std::string_view bytes);
    // The message, or why it is refused: another magic, more than kMaxBytes, a path that is not
    // absolute or not UTF-8, more than one path, a path before the action, bytes after the end.
    static std::optional<OpenMessage> decode(std::string_view bytes, std::string* refusal = nullptr);
};

// One program per user. The first launch takes a lock in the user's runtime folder and listens on
// a socket beside it (user-only; each peer's user id is checked against ours); every later launch
// connects, sends its open request and ends. A request that cannot be read (wrong user, garbage,
// too long, too slow) is logged and dropped; the program runs on. At most kMostPeers connections
// are served at once (later ones are closed at once, and a launch tries again until its time is
// up), an idle one is dropped after kIdlePeer, and running out of file descriptors only pauses
// listening for a moment: the socket stays for as long as the program runs. Main thread.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        primary,     // this process listens: later launches reach it
        forwarded,   // another process has the request: this one should end (status 0)
        standalone,  // no runtime folder or socket: this process runs on its own
    };

    static constexpr std::chrono::milliseconds kPeerTimeout{2000};   // a launch's wait for the answer
    static constexpr std::chrono::milliseconds kIdlePeer{1000};      // the first's wait for a request
    static constexpr int kMostPeers = 32;

    // `folder` holds the lock and the socket; it is created 0700 when missing.
    explicit SingleInstance(std::filesystem::path folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "$XDG_RUNTIME_DIR/vorlane"; none without a runtime folder (a folder others could write to
    // would let them pose as the first instance).
    static std::optional<std::filesystem::path> defaultFolder();

    // Becomes the primary, or hands `request` to the one running (waiting at most kPeerTimeout for
    // its answer).
    Role start(const OpenMessage& request);

    std::filesystem::path socketPath() const { return m_folder / "instance.socket"; }

signals:
    // A later launch asked: the window should come forward, and open the file when there is one.
    void openRequested(const OpenMessage& message);
    // A connection was dropped; `reason` is also logged.
    void requestRefused(const QString& reason);

private:
    bool forward(const OpenMessage& request);
    bool listen();
    void acceptPending();
    void accept(QLocalSocket* socket);
    void refuse(QLocalSocket* socket, const std::string& reason);

    std::filesystem::path m_folder;
    QLockFile* m_lock = nullptr;
    int m_listener = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_crowdLogged = false;
};

// The user id of a connected local socket's peer; none when the kernel does not say.
std::optional<unsigned> localPeerUserId(qintptr socketDescriptor);
unsigned currentUserId();

}  // namespace vorlane

Q_DECLARE_METATYPE(vorlane::OpenMessage)
