#pragma once

#include "App/State/AppLanguageManager.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace vorlane {

// Holds the root content of a window and builds it anew whenever the in-app language changes
// (the manager's refreshID), so every text under it is looked up again in the new language. The
// content's locale (inherited by its widgets) is the chosen language's.
//
// The replaced content is hidden at once and deleted from the event loop: the change may come from
// a control inside it (the language picker), which is still running its own handler. Main thread.
class LocalizedRootView : public QWidget {
    Q_OBJECT

public:
    // Makes a new, parentless content widget; the view takes ownership.
    using ContentFactory = std::function<QWidget*()>;

    LocalizedRootView(AppLanguageManager& languageManager, ContentFactory content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    AppLanguageManager* languageManager() const { return m_languageManager; }

private:
    void rebuild();

    QPointer<AppLanguageManager> m_languageManager;
    ContentFactory m_factory;
    QPointer<QWidget> m_content;
};

}  // namespace vorlane
