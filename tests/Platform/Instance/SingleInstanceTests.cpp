#include "Platform/Instance/SingleInstance.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <future>
#include <thread>

using namespace vorlane;

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "platform_instance_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const application =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *application;
}

// A later launch, in a thread of its own (it waits with blocking calls, as a launch does).
std::future<SingleInstance::Role> launch(std::filesystem::path folder, OpenMessage request) {
    return std::async(std::launch::async, [folder, request] {
        SingleInstance later(folder);
        return later.start(request);
    });
}

template <class T> T await(std::future<T>& future) {
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(5);
    return future.get();
}

// Sends raw bytes as a peer would and answers what came back before the socket closed.
std::future<QByteArray> rawPeer(std::filesystem::path socket, QByteArray bytes) {
    return std::async(std::launch::async, [socket, bytes] {
        QLocalSocket peer;
        peer.connectToServer(QString::fromStdString(socket.string()));
        if (!peer.waitForConnected(2000)) return QByteArray("no connection");
        peer.write(bytes);
        peer.waitForBytesWritten(2000);
        QByteArray answer;
        while (peer.state() == QLocalSocket::ConnectedState && peer.waitForReadyRead(3000)) answer += peer.readAll();
        return answer;
    });
}

// Runs the event loop without pause (as the program does; QTest::qWaitFor sleeps between rounds)
// until `done` holds or `timeout` has passed.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    if (!done()) loop.exec();
    return done();
}

}  // namespace

TEST(OpenMessageCodec, RoundTripAndRefusals) {
    const OpenMessage withFile{std::filesystem::path("/tmp/a\nb c.mp4")};
    EXPECT_EQ(OpenMessageCodec::decode(OpenMessageCodec::encode(withFile)), withFile);
    EXPECT_EQ(OpenMessageCodec::decode(OpenMessageCodec::encode(OpenMessage{})), OpenMessage{});
    for (const OpenMessage& action : {OpenMessage{std::nullopt, true}, OpenMessage{withFile.file, true}})
        EXPECT_EQ(OpenMessageCodec::decode(OpenMessageCodec::encode(action)), action);

    using namespace std::string_literals;
    const struct {
        std::string bytes;
        const char* refusal;
    } cases[] = {
        {"vorlane-open/2\0\0"s, "not an open request"},
        {"vorlane-open/1\0relative.mp4\0\0"s, "not an absolute path"},
        {"vorlane-open/1\0/a\xff.mp4\0\0"s, "not UTF-8"},
        {"vorlane-open/1\0/a\0/b\0\0"s, "more than one file"},
        {"vorlane-open/1\0/a\0new-recording\0\0"s, "more than one file"},
        {"vorlane-open/1\0new-recording\0new-recording\0\0"s, "not an absolute path"},
        {"vorlane-open/1\0/a\0\0junk"s, "bytes after its end"},
        {"vorlane-open/1\0/a"s, "incomplete"},
        {"vorlane-open/1\0/"s + std::string(OpenMessageCodec::kMaxBytes, 'x') + "\0\0"s, "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        std::string refusal;
        EXPECT_FALSE(OpenMessageCodec::decode(c.bytes, &refusal));
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
}

// The first launch listens; a later one hands over its file and is told to end; the first hears
// the request. The socket and its folder are the user's only.
TEST(SingleInstance, LaterLaunchHandsItsFileToTheFirst) {
    app();
    TemporaryFolder folder;
    const auto runtime = folder.path() / "vorlane";
    SingleInstance first(runtime);
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    struct stat info{};
    ASSERT_EQ(::stat(runtime.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(first.socketPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u) << "no access for group or others";

    QSignalSpy requests(&first, &SingleInstance::openRequested);
    auto later = launch(runtime, OpenMessage{std::filesystem::path("/home/ada/take one.mp4")});
    EXPECT_EQ(await(later), SingleInstance::Role::forwarded);
    ASSERT_TRUE(requests.count() == 1 || requests.wait(2000));
    EXPECT_EQ(requests[0][0].value<OpenMessage>().file, std::filesystem::path("/home/ada/take one.mp4"));

    auto bare = launch(runtime, OpenMessage{});
    EXPECT_EQ(await(bare), SingleInstance::Role::forwarded);
    ASSERT_TRUE(requests.count() == 2 || requests.wait(2000));
    EXPECT_FALSE(requests[1][0].value<OpenMessage>().file) << "a launch without a file only brings the window forward";
}

// Garbage, an endless request and a silent peer are dropped and logged; the first instance keeps
// serving later launches.
TEST(SingleInstance, GarbageAndOversizedPeersAreIgnored) {
    app();
    TemporaryFolder folder;
    SingleInstance first(folder.path() / "vorlane");
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    QSignalSpy requests(&first, &SingleInstance::openRequested);
    QSignalSpy refusals(&first, &SingleInstance::requestRefused);

    auto garbage = rawPeer(first.socketPath(), QByteArray("GET / HTTP/1.0\r\n\r\n\0\0", 20));
    EXPECT_EQ(await(garbage), QByteArray());
    auto huge = rawPeer(first.socketPath(), QByteArray(1024 * 1024, 'a'));
    EXPECT_EQ(await(huge), QByteArray());
    ASSERT_TRUE(QTest::qWaitFor([&] { return refusals.count() >= 2; }, 3000));
    EXPECT_TRUE(refusals[0][0].toString().contains(QStringLiteral("not an open request")));
    EXPECT_TRUE(refusals[1][0].toString().contains(QStringLiteral("too long")));

    auto silent = rawPeer(first.socketPath(), QByteArray("vorlane-open/1", 14));
    EXPECT_EQ(await(silent), QByteArray());
    ASSERT_TRUE(QTest::qWaitFor([&] { return refusals.count() >= 3; }, 4000));
    EXPECT_TRUE(refusals[2][0].toString().contains(QStringLiteral("in time")));

    auto later = launch(first.socketPath().parent_path(), OpenMessage{std::filesystem::path("/tmp/x.mp4")});
    EXPECT_EQ(await(later), SingleInstance::Role::forwarded);
    EXPECT_TRUE(requests.count() == 1 || requests.wait(2000));
}

// A peer of another user is refused even when the socket's file lets it in (a folder opened up by
// mistake): the kernel's word on the peer decides.
TEST(SingleInstance, PeerOfAnotherUserIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    app();
    TemporaryFolder folder;
    SingleInstance first(folder.path() / "vorlane");
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    QSignalSpy requests(&first, &SingleInstance::openRequested);
    QSignalSpy refusals(&first, &SingleInstance::requestRefused);
    ::chmod(folder.path().c_str(), 0755);
    ::chmod((folder.path() / "vorlane").c_str(), 0755);
    ::chmod(first.socketPath().c_str(), 0777);

    // The peer is python's plain socket module under another user id (a forked Qt process would be
    // unsafe).
    const QString script = QStringLiteral(
        "import socket,sys\n"
        "s=socket.socket(socket.AF_UNIX)\n"
        "s.connect(sys.argv[1])\n"
        "s.settimeout(3)\n"
        "try:\n"
        "    s.sendall(b'vorlane-open/1\\0/tmp/evil.mp4\\0\\0')\n"
        "    print(repr(s.recv(16)))\n"
        "except OSError: print(repr(b''))\n");
    QProcess peer;
    peer.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                          QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"),
                                          QStringLiteral("-c"), script, QString::fromStdString(first.socketPath().string())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return refusals.count() >= 1; }, 4000)) << peer.readAllStandardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, 4000));
    EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
    EXPECT_EQ(peer.readAllStandardOutput().trimmed(), QByteArray("b''")) << "closed without an answer";
    EXPECT_TRUE(refusals[0][0].toString().contains(QStringLiteral("another user")));
    QTest::qWait(50);
    EXPECT_EQ(requests.count(), 0);
}

// 2,000 connections held by another process while this one may open only 1,024 files: the first
// instance turns the excess away, keeps its socket, and later launches still reach it.
TEST(SingleInstance, KeepsListeningWhilePeersHoldThousandsOfConnections) {
    app();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct Restore {
        rlimit limit;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{saved};
    rlimit desktop = saved;
    desktop.rlim_cur = std::min<rlim_t>(1024, saved.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &desktop), 0);

    TemporaryFolder folder;
    SingleInstance first(folder.path() / "vorlane");
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    QSignalSpy requests(&first, &SingleInstance::openRequested);

    // python's plain sockets (a forked Qt process would be unsafe), with room for 2,000 of them.
    const QString script = QStringLiteral(
        "import resource,socket,sys\n"
        "hard=resource.getrlimit(resource.RLIMIT_NOFILE)[1]\n"
        "resource.setrlimit(resource.RLIMIT_NOFILE,(4096,hard if hard==resource.RLIM_INFINITY or hard>4096 else 4096))\n"
        "held=[]\n"
        "for i in range(2000):\n"
        "    s=socket.socket(socket.AF_UNIX)\n"
        "    s.connect(sys.argv[1])\n"
        "    held.append(s)\n"
        "print('held',len(held),flush=True)\n"
        "sys.stdin.readline()\n");
    QProcess holder;
    holder.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, QString::fromStdString(first.socketPath().string())});
    ASSERT_TRUE(spinUntil([&] { return holder.canReadLine() || holder.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held 2000")) << holder.readAllStandardError().toStdString();

    EXPECT_TRUE(std::filesystem::exists(first.socketPath())) << "the socket stays while the program runs";
    const auto descriptors = std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    EXPECT_LT(descriptors, 256) << "excess connections are closed, not kept";

    auto during = launch(first.socketPath().parent_path(), OpenMessage{std::filesystem::path("/tmp/during.mp4")});
    EXPECT_EQ(await(during), SingleInstance::Role::forwarded);
    holder.closeWriteChannel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder.state() == QProcess::NotRunning; }, 10000));
    auto after = launch(first.socketPath().parent_path(), OpenMessage{std::filesystem::path("/tmp/after.mp4")});
    EXPECT_EQ(await(after), SingleInstance::Role::forwarded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.count() >= 2; }, 2000));
    EXPECT_EQ(requests[0][0].value<OpenMessage>().file, std::filesystem::path("/tmp/during.mp4"));
    EXPECT_EQ(requests[1][0].value<OpenMessage>().file, std::filesystem::path("/tmp/after.mp4"));
}

// Without a private runtime folder nobody is trusted: the program runs alone.
TEST(SingleInstance, NoRuntimeFolderMeansStandalone) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = saved ? saved : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(SingleInstance::defaultFolder());
    ::setenv("XDG_RUNTIME_DIR", "relative/run", 1);
    EXPECT_FALSE(SingleInstance::defaultFolder());
    if (saved) ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
}
