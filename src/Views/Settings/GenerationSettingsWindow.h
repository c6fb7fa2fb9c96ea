#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vorlane {

class AppLanguageManager;
class AppNotifications;
class GenerationSettingsManager;
class GenerationSettingsView;
class LocalizedRootView;
class NavigationState;

// The one "Advanced Generation Settings" window of the process. Made on the first showWindow()
// (520 × 700, at least 420 × 400, centred, no minimise button) and kept: closing only hides it,
// and the next showWindow() brings back the same window with its view as it was left. Retitled on
// every change of the in-app language, when its content is also made afresh.
//
// The window edits the project the main window shows: its changes are posted on the notification
// hub with that project's id, and a project opened meanwhile replaces the copy it edits. Main thread.
class GenerationSettingsWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 700;
    static constexpr int kMinimumWidth = 420;
    static constexpr int kMinimumHeight = 400;

    struct Services {
        AppLanguageManager* languageManager = nullptr;   // required; outlives the controller
        GenerationSettingsManager* manager = nullptr;    // required; outlives the controller
        NavigationState* navigation = nullptr;           // the shown project; none: no project
        AppNotifications* notifications = nullptr;       // where changes are posted; none: nowhere
    };

    explicit GenerationSettingsWindowController(Services services, QObject* parent = nullptr);
    ~GenerationSettingsWindowController() override;

    // The process's controller, made with `services` on the first call (later calls' services are
    // ignored) and kept until closeShared() or the application object goes away.
    static GenerationSettingsWindowController& shared(const Services& services);
    // Ends the process's controller and its window (a pending save of the defaults is written);
    // the next shared() makes a new one. The application's teardown calls it while the widgets'
    // application still exists: a window deleted after that reaches a gone style and display.
    static void closeShared();

    // Shows the window (making it the first time), raises and activates it.
    void showWindow();

    QWidget* window() const { return m_window; }   // none before the first showWindow()
    // The window's current content (replaced on a language change); none before the first show.
    GenerationSettingsView* view() const;

private:
    void retitle();

    Services m_services;
    QPointer<QWidget> m_window;
    QPointer<LocalizedRootView> m_root;
};

}  // namespace vorlane
