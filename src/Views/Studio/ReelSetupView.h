#pragma once

#include <QDialog>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QPushButton;

namespace vorlane {

// The sheet "Create a Reel": import a phone video or record a window in the reel format. It only
// gathers the choice and hands it on once; the presenter closes it. Phone mirroring has no program
// on Linux, so its button says so in the alert "Couldn’t open iPhone Mirroring". The requirements
// link opens only an https address. 560 px wide. Main thread.
class ReelSetupView : public QDialog {
    Q_OBJECT

public:
    using ChooseVideo = std::function<std::optional<std::filesystem::path>()>;

    ReelSetupView(ChooseVideo chooseVideo, QString requirementsURL, QWidget* parent = nullptr);

    // Whether an address may open from the link: an https URL with a host.
    static bool isOpenableRequirementsURL(const QString& address);

    QPushButton* chooseVideoButton() const { return m_chooseVideo; }
    QPushButton* openMirroringButton() const { return m_openMirroring; }
    QPushButton* chooseWindowButton() const { return m_chooseWindow; }
    QPushButton* requirementsLink() const { return m_link; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The mirroring alert while shown.
    QDialog* mirroringAlert() const { return m_alert; }

signals:
    void videoChosen(const std::filesystem::path& file);
    void windowChosen();
    void cancelled();

private:
    void chooseVideo();
    void openMirroring();

    ChooseVideo m_pick;
    QString m_requirementsURL;
    QPushButton* m_chooseVideo = nullptr;
    QPushButton* m_openMirroring = nullptr;
    QPushButton* m_chooseWindow = nullptr;
    QPushButton* m_link = nullptr;
    QPushButton* m_cancel = nullptr;
    QDialog* m_alert = nullptr;
};

}  // namespace vorlane
