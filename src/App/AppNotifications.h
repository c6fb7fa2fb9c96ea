#pragma once

#include <QObject>

#include <optional>
#include <string_view>

namespace vorlane {

// The application's named notifications, one signal each. The menu commands post them with no
// object and no payload; the open editor screen observes them. Main thread.
class AppNotifications : public QObject {
    Q_OBJECT

public:
    enum class Name { editorSaveAs, editorUndo, editorRedo, editorCopy, editorPaste, editorDuplicate };

    explicit AppNotifications(QObject* parent = nullptr) : QObject(parent) {}

    // "editorSaveAs", "editorUndo", … as the notifications are named.
    static std::string_view nameText(Name name);
    static std::optional<Name> nameFromText(std::string_view text);

    // Emits the notification's signal.
    void post(Name name);

signals:
    void editorSaveAs();
    void editorUndo();
    void editorRedo();
    void editorCopy();
    void editorPaste();
    void editorDuplicate();
};

}  // namespace vorlane
