#pragma once

#ifndef Q_MOC_RUN   // moc needs nothing from these
#include "Core/Uuid.h"
#include "Models/GenerationSettings.h"
#endif

#include <QObject>
#include <QString>

#include <optional>
#include <string_view>

namespace vorlane {

// The application's named notifications, one signal each. The menu commands post them; the open
// editor screen observes the editor's (no payload), the studio window's content the two open
// requests (the chosen file) and the shortcut help's. Main thread.
class AppNotifications : public QObject {
    Q_OBJECT

public:
    enum class Name {
        editorSaveAs, editorUndo, editorRedo, editorCopy, editorPaste, editorDuplicate, showKeyboardShortcuts
    };

    explicit AppNotifications(QObject* parent = nullptr) : QObject(parent) {}

    // "editorSaveAs", "editorUndo", … as the notifications are named.
    static std::string_view nameText(Name name);
    static std::optional<Name> nameFromText(std::string_view text);

    // Emits the notification's signal.
    void post(Name name);
    // "openVideoFile" and "openProjectFile" with the chosen file (its "url").
    void postOpenVideoFile(const QString& file) { emit openVideoFile(file); }
    void postOpenProjectFile(const QString& file) { emit openProjectFile(file); }

signals:
    // The generation settings window's: regenerate the open project's camera, cursor and
    // keystroke tracks; and the settings it changed for the project `projectId` (an editor of
    // another project ignores them).
    void regenerateTimeline();
    void projectGenerationSettingsChanged(const vorlane::Uuid& projectId, const vorlane::GenerationSettings& settings);
    // The editor toolbar's and the Help menu's: show the keyboard-shortcut help.
    void showKeyboardShortcuts();

    void editorSaveAs();
    void editorUndo();
    void editorRedo();
    void editorCopy();
    void editorPaste();
    void editorDuplicate();
    void openVideoFile(const QString& file);
    void openProjectFile(const QString& file);
};

}  // namespace vorlane
