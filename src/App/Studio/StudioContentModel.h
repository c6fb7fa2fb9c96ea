#pragma once

#ifndef Q_MOC_RUN   // moc cannot parse what these pull in; it needs nothing from them
#include "Core/Uuid.h"
#include "Project/OpenProject.h"
#include "Project/RenderSettings.h"
#endif

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vorlane {

class AppState;
class UserDefaults;

// What the studio window's content shows and where each of its requests goes: the sidebar rule,
// the main area (editor, "Creating project..." or welcome), the two banners, the one-shot error
// alert, the sheets, the start-up task and the trigger that makes the project of a finished take.
// The flows that open and make projects (importing a video, opening a package, making the
// project of a take, finding recovery drafts) are handed in; this model decides only when they
// run. The view (Views/Studio/ContentView) draws it. Main thread.
class StudioContentModel : public QObject {
    Q_OBJECT

public:
    enum class MainContent { welcome, progress, editor };

    // The project flows. Each never throws for a failure it can tell the user about (it shows its
    // own error through showError); anything thrown is logged and shown.
    struct Flows {
        std::function<QCoro::Task<void>(std::filesystem::path, std::optional<RenderSettings>)> openVideo;
        std::function<QCoro::Task<void>(std::filesystem::path)> openProject;
        std::function<QCoro::Task<void>()> createProjectFromRecording;
        // Reads the recovery drafts again; answers how many there are.
        std::function<std::size_t()> refreshRecovery;
    };

    // Seconds since 1970.
    using Clock = std::function<double()>;
    static double systemNow();

    static constexpr const char* kSidebarVisibleKey = "studioSidebarVisible";
    static constexpr const char* kResumeKey = "resumeRecordingSetupAt";
    static constexpr double kResumeWindowSeconds = 600;

    // `app` and `defaults` outlive the model. Missing flows are placeholders that say the feature
    // is not available yet.
    StudioContentModel(AppState& app, UserDefaults& defaults, Flows flows, Clock clock = systemNow,
                       QObject* parent = nullptr);

    // MARK: Layout
    MainContent mainContent() const;
    // The sidebar shows beside the editor only when the preference says so, always without a
    // project.
    bool isSidebarShown() const;
    bool showSidebarPreference() const;
    void setShowSidebarPreference(bool show);
    // The input warning of the last take, once no take runs.
    std::optional<std::string> inputWarningBanner() const;
    bool showsRecoveryBanner() const;
    std::size_t recoveryDraftCount() const { return m_recoveryDrafts; }
    // The shortcut help shows the editor's shortcuts while a project is open.
    bool helpShowsEditor() const;

    // MARK: What the editor screen is built from
    // The navigation's open project, its take as it was read; none without one.
    const std::optional<OpenProject>& currentProject() const;
    // Another one for every editor session, also of the same project.
    const Uuid& editorSessionID() const;
    // Whether the editor generates the take's zooms as it opens.
    bool generateRecordingOnOpen() const;
    // Whether the permission set-up sheet is asked for.
    bool showsRecordingSetup() const;

    // MARK: Routing
    void newRecording();
    void startReelRecording();
    void openVideo(std::filesystem::path file, std::optional<RenderSettings> renderSettings = std::nullopt);
    void openProject(std::filesystem::path file);
    void dismissInputWarning();
    void reviewDrafts();
    // The permission set-up finished (the capture flow opens for the remembered format) or was
    // cancelled.
    void completeRecordingSetup();
    void cancelRecordingSetup();
    // The progress view came on screen.
    void progressViewAppeared();
    // Sets showEditor false and isCreatingProject true in one turn and makes the project; does
    // nothing while a project operation runs. Answers whether it started one.
    bool triggerMakeProject();

    // Refreshes the drafts, opens the file the desktop asked for at launch, then follows (and always
    // removes) the resume stamp of a relaunch: ≤ 600 s old, or in the future, reopens the capture flow.
    QCoro::Task<void> runStartupTask();
    // Takes AppState.pendingOpenURL (setting it to none first) and opens it: a ".vorlane" package
    // as a project, anything else as a video.
    QCoro::Task<void> openPendingURL();

    // Reads and removes the resume stamp; answers whether it asks to reopen the capture flow.
    static bool takeResumeStamp(UserDefaults& defaults, double now);

    // The draft revision the open editor was restored from; none for every project opened or
    // made normally (the flows set it).
    const std::optional<int64_t>& recoveryRevision() const { return m_recoveryRevision; }
    void setRecoveryRevision(std::optional<int64_t> revision) { m_recoveryRevision = revision; }

    // Runs a task started from a slot: whatever it throws is logged and shown in the alert.
    void run(QCoro::Task<void> task, const char* what);

    // An error for this window's alert (the flows' and the shared state's). With `retry`, the
    // alert also offers "Try again", which calls it.
    void showError(const std::string& message, std::function<void()> retry = {});

    // The flows, once their owner exists (they report to this model).
    void setFlows(Flows flows);
    // How many recovery drafts the sheet lists now (the banner shows while any).
    void setRecoveryDraftCount(std::size_t count);

signals:
    // Anything the layout reads may have changed.
    void changed();
    void errorAlertRequested(const QString& message);
    // An error whose alert offers "Try again" besides "OK".
    void retryableErrorRequested(const QString& message, std::function<void()> retry);
    void keyboardShortcutsRequested();
    void recoveryRequested();
    void recordingSetupRequested(bool show);

private:
    void takeErrorMessage();

    AppState& m_app;
    UserDefaults& m_defaults;
    Flows m_flows;
    Clock m_clock;
    std::size_t m_recoveryDrafts = 0;
    std::optional<int64_t> m_recoveryRevision;
};

}  // namespace vorlane
