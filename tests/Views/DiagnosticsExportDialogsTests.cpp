#include "Views/MenuBar/DiagnosticsExportDialogs.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

QApplication& diagnosticsApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "views_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

// Runs `act` on the modal dialog once it is up (the caller then blocks in its exec()).
void whenModal(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start();
}

}  // namespace

TEST(DiagnosticsExportDialog, SaysWhatIsSentAndProposesAZipInTheHomeFolder) {
    diagnosticsApplication();
    std::unique_ptr<QFileDialog> dialog(makeExportDiagnosticsDialog(nullptr, "help@vorlane.example"));
    EXPECT_EQ(dialog->windowTitle(), "Export Diagnostics");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"ZIP archives (*.zip)"});
    EXPECT_EQ(dialog->selectedFiles(), QStringList{QDir::home().filePath("Tessary-diagnostics.zip")});
    const auto* message = dialog->findChild<QLabel*>("exportDiagnosticsMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text().toStdString(),
              "Includes your computer model, Linux and Tessary versions, permission settings, this session's Tessary "
              "log and recent Tessary crash reports. E-mail addresses and home-folder paths are removed. Please send "
              "the file to help@vorlane.example.");
    EXPECT_EQ(exportDiagnosticsMessage("").substr(exportDiagnosticsMessage("").rfind(". ") + 2),
              "Please send the file to Tessary support.");

    // The message stands above the folder and the file name.
    dialog->resize(760, 520);
    dialog->show();
    QCoreApplication::processEvents();
    const auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    EXPECT_LT(message->mapTo(dialog.get(), QPoint(0, message->height())).y(), name->mapTo(dialog.get(), QPoint()).y());
    if (const char* shots = std::getenv("VORLANE_SCREENSHOTS"))
        dialog->grab().save(QString::fromStdString((fs::path(shots) / "export-diagnostics-dialog.png").string()));
}

TEST(DiagnosticsExportDialog, ReturnsTheTypedPathOrNothingWhenCancelled) {
    diagnosticsApplication();
    TemporaryFolder folder;
    const auto steps = diagnosticsExportSteps(nullptr);
    const QString typed = QString::fromStdString((folder.path() / "support.zip").string());
    whenModal([typed](QWidget* modal) {
        auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
        name->clear();
        QTest::keyClicks(name, typed);
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    });
    EXPECT_EQ(steps.chooseDestination(), folder.path() / "support.zip");
    // Typed and entered with Return, as at the keyboard.
    whenModal([typed](QWidget* modal) {
        auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
        name->clear();
        QTest::keyClicks(name, typed + "2");
        QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_EQ(steps.chooseDestination(), folder.path() / "support.zip2");

    whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(steps.chooseDestination(), std::nullopt);

    QString shown;
    whenModal([&shown](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        shown = box->text();
        box->accept();
    });
    steps.showError("“x.zip” is not a file that can be replaced.");
    EXPECT_EQ(shown, "“x.zip” is not a file that can be replaced.");
}

TEST(DiagnosticsExportDialog, TheMainDisplayIsTheFocusedWindowsScreen) {
    diagnosticsApplication();
    auto displays = connectedDisplays();
    ASSERT_EQ(displays.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    const QRect frame = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(displays[0].widthPoints, frame.width());
    EXPECT_EQ(displays[0].heightPoints, frame.height());
    EXPECT_EQ(displays[0].scale, QGuiApplication::primaryScreen()->devicePixelRatio());

    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    displays = connectedDisplays();
    EXPECT_TRUE(displays[0].isMain);
    window.close();
    QTest::qWait(20);
    if (!QGuiApplication::focusWindow()) {
        for (const auto& display : connectedDisplays()) EXPECT_FALSE(display.isMain);
    }
}
