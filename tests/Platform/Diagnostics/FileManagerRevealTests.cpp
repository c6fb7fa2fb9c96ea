#include "Platform/AtomicFile.h"
#include "Platform/Diagnostics/FileManagerReveal.h"
#include "Project/CoroutineTestSupport.h"
#include "support/TemporaryFolder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

// A file manager on the test session bus, on a connection of its own.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shownItems;
    QString startupId;

public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startup) {
        shownItems = uris;
        startupId = startup;
    }
};

bool sessionBusAvailable() {
    testsupport::ensureCoreApplication();
    return QDBusConnection::sessionBus().isConnected();
}

// Sets PATH for one scope: the opener the fallback starts is looked up there.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& path) : m_saved(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", path.c_str(), 1);
    }
    ~ScopedPath() { ::setenv("PATH", m_saved.c_str(), 1); }

private:
    std::string m_saved;
};

}  // namespace

// One test for both roads: the fake's name is the session bus's, which parallel tests share.
TEST(FileManagerReveal, ShowsTheFileInTheFileManagerElseOpensItsFolder) {
    if (!sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    TemporaryFolder folder;
    const fs::path record = folder.path() / "opened.txt";
    // An opener that writes down its arguments, one a line.
    fs::create_directories(folder.path() / "bin");
    writeFileAtomically(folder.path() / "bin" / "xdg-open",
                        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() + ".part'\n"
                        "mv '" + record.string() + ".part' '" + record.string() + "'\n",
                        0755);
    const fs::path file = folder.path() / "it's here" / "Tessary-diagnostics #1.zip";

    {   // No file manager: the opener gets the folder, as one argument however it is spelled.
        ScopedPath path((folder.path() / "bin").string() + ":/usr/bin:/bin");
        const auto result = testsupport::runTask(revealInFileManager(file, std::chrono::milliseconds(2000)));
        ASSERT_FALSE(result.error);
        EXPECT_EQ(*result.value, RevealOutcome::folderOpened);
        for (int i = 0; i < 500 && !fs::exists(record); ++i) QThread::msleep(10);
        ASSERT_TRUE(fs::exists(record));
        EXPECT_EQ(readFileLimited(record, 4096), (folder.path() / "it's here").string() + "\n");
    }
    {   // Nothing answers and no opener exists.
        ScopedPath nothing((folder.path() / "empty").string());
        const auto result = testsupport::runTask(revealInFileManager(file, std::chrono::milliseconds(2000)));
        EXPECT_EQ(*result.value, RevealOutcome::notShown);
    }

    QDBusConnection own = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager");
    ASSERT_TRUE(own.isConnected());
    FakeFileManager manager;
    ASSERT_TRUE(own.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(own.registerService("org.freedesktop.FileManager1"));
    const auto result = testsupport::runTask(revealInFileManager(file));
    own.unregisterService("org.freedesktop.FileManager1");
    QDBusConnection::disconnectFromBus("fake-file-manager");

    ASSERT_FALSE(result.error);
    EXPECT_EQ(*result.value, RevealOutcome::shownInFileManager);
    EXPECT_EQ(manager.shownItems, QStringList{"file://" + QString::fromStdString(folder.path().string()) +
                                              "/it's%20here/Tessary-diagnostics%20%231.zip"});
}

#include "FileManagerRevealTests.moc"
