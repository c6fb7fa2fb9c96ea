#pragma once

#ifndef Q_MOC_RUN
#include "App/Studio/StudioViewModel.h"
#include "Views/Studio/StudioWidgets.h"
#endif

#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QMimeData;

namespace vorlane {

// What the studio window shows while no project is open: the invitation to record, "Import an
// existing video", and a drop target for one video file or project package anywhere on it (outlined
// in the accent colour while a file drag hovers). It opens nothing itself; a drop it cannot use is
// said in "Couldn’t open this file". At least 780 × 650. Main thread.
class MainWelcomeView : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> onStartRecording;
        std::function<void(std::filesystem::path)> onOpenVideo;
        std::function<void(std::filesystem::path)> onOpenProject;
    };

    // What a drop asks for: a project, a video, or the message of the alert.
    struct DropOutcome {
        enum class Kind { openProject, openVideo, refused } kind = Kind::refused;
        std::filesystem::path file;
        QString message;
    };
    static constexpr const char* kNotReadable = "The dropped item is not a readable file.";
    static constexpr const char* kUnsupported = "Choose a .mov, .mp4, .m4v video or a .vorlane project.";

    // The first item of a drop decides: a local file only, taken by its canonical path; a
    // ".vorlane" must be a folder, a ".mov", ".mp4", ".m4v" or ".mpeg4" a regular file (letter case
    // aside). None when the drop carries no item at all (refused without a message).
    static std::optional<DropOutcome> decideDrop(const QMimeData& data);

    // `projects` may be none (the title then says "Make your first recording").
    MainWelcomeView(StudioViewModel* projects, studio::StudioPickers::Picker chooseVideo, Actions actions,
                    QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    bool isDragging() const { return m_dragging; }
    QDialog* importErrorAlert() const { return m_alert; }
    // Handles a drop's data as a drop would; answers whether it was accepted.
    bool handleDrop(const QMimeData& data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshTitle();
    void setDragging(bool dragging);
    void showImportError(const QString& message);

    StudioViewModel* m_projects;
    studio::StudioPickers::Picker m_chooseVideo;
    Actions m_actions;
    QLabel* m_title = nullptr;
    QWidget* m_outline = nullptr;
    bool m_dragging = false;
    QPointer<QDialog> m_alert;
};

}  // namespace vorlane
