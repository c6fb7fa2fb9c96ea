#pragma once

#ifndef Q_MOC_RUN   // moc cannot parse what these pull in; it needs nothing from them
#include "App/State/AppNotifications.h"
#include "App/CaptureFlow/CaptureFlow.h"
#include "App/State/CaptureSettings.h"
#include "App/State/NavigationState.h"
#include "App/State/RecordingState.h"
#include "App/State/StudioWindow.h"
#include "Models/CaptureMeta.h"
#include "Project/Managers/PackageManager.h"
#include "Project/VorlaneProject.h"
#include "Take/Capture/PermissionsManager.h"
#include "ViewModels/EditorPorts.h"
#endif

#include <QObject>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorlane {

class EditorSession;
class UserDefaults;

// The one shared state that ties the windows together: the capture preferences, what the studio
// window shows, the take in progress and the permission statuses. Every way of starting or stopping
// a take comes through here (menu commands, the hot key, the tray, the studio's and the editor's
// buttons): it runs the guard against leaving unsaved or busy work, opens the capture flow, starts
// and stops the take, and reports failures in the navigation state's error message. It also says
// why the user may not leave the current screen or quit now (navigationBlockedReason).
//
// Main thread. The asynchronous operations suspend only at their awaits; other commands can run in
// between, and each re-reads the flags it depends on after an await.
class AppState : public QObject, public EditorAppState {
    Q_OBJECT
    Q_PROPERTY(bool showRecordingSetup READ showRecordingSetup WRITE setShowRecordingSetup NOTIFY showRecordingSetupChanged)
    Q_PROPERTY(bool isCreatingProject READ isCreatingProject WRITE setCreatingProject NOTIFY isCreatingProjectChanged)
    Q_PROPERTY(bool generateRecordingOnOpen READ generateRecordingOnOpen WRITE setGenerateRecordingOnOpen NOTIFY generateRecordingOnOpenChanged)

public:
    // The capture flow of a take; made on the first opening and kept until it is dismissed.
    using MakeCaptureFlow = std::function<std::shared_ptr<CaptureFlow>(AppState&)>;

    struct Services {
        UserDefaults* userDefaults = nullptr;   // the capture preferences; outlives the state; required
        CaptureSettings::Sources sources;
        PermissionsManager::Probes permissionProbes;
        RecordingState::MakeCoordinator makeCoordinator;   // the desktop's coordinator when empty
        MakeCaptureFlow makeCaptureFlow;                   // no capture flow opens without one
        EditorSession* editorSession = nullptr;            // the leave guard; outlives the state; required

        // The desktop's sources, permission checks and coordinator over the given preferences and
        // editor session (the composition root's); no capture flow yet.
        static Services desktop(UserDefaults& userDefaults, EditorSession& editorSession);
    };

    // The leave guard's reasons, in order of precedence.
    static constexpr const char* kTakeBusy =
        "Finish your recording before leaving. Its media is still being captured or saved.";
    static constexpr const char* kProjectPreparing = "Your project is being prepared. Please wait for it to finish.";
    static constexpr const char* kProjectSaving = "Your project is being saved. Please wait for it to finish.";
    static constexpr const char* kExportRunning = "An export is in progress. Finish or cancel it before leaving.";

    explicit AppState(Services services, QObject* parent = nullptr);
    ~AppState() override;

    CaptureSettings& capture() { return m_capture; }
    NavigationState& navigation() { return m_navigation; }
    RecordingState& recording() { return m_recording; }
    PermissionsManager& permissionsManager() { return m_permissions; }
    StudioWindow& studioWindow() { return m_studioWindow; }
    AppNotifications& notifications() { return m_notifications; }
    EditorSession& editorSession() { return *m_editorSession; }

    // Asks the studio window to show the permission set-up instead of the capture flow; the studio
    // window clears it once shown.
    bool showRecordingSetup() const { return m_showRecordingSetup; }
    void setShowRecordingSetup(bool show);
    // A file the desktop asked the application to open, waiting for the studio window.
    const std::optional<std::filesystem::path>& pendingOpenURL() const { return m_pendingOpenURL; }
    void setPendingOpenURL(std::optional<std::filesystem::path> url);
    // A project is being made (from a take or a video) or opened.
    bool isCreatingProject() const { return m_isCreatingProject; }
    void setCreatingProject(bool creating);
    // The editor generates the zooms when it opens the project just made from a take.
    bool generateRecordingOnOpen() const { return m_generateRecordingOnOpen; }
    void setGenerateRecordingOnOpen(bool generate);
    // The running capture flow, if any.
    CaptureFlow* captureToolbarCoordinator() const { return m_captureFlow.get(); }

    // Why the user may not leave the current screen or quit now, or none: a take being captured or
    // saved, a project being prepared, the open project being saved, an export running.
    std::optional<std::string> navigationBlockedReason() const;
    // Whether the open editor's export runs (its engine's flag); the editor screen names it.
    void setOpenEditorExporting(std::function<bool()> isExporting) { m_openEditorExporting = std::move(isExporting); }

    // Opens the capture flow for a take of `format`, after the leave guard. Without screen access
    // it brings the studio window forward with the permission set-up instead. Opening twice is
    // opening once.
    QCoro::Task<void> showCaptureToolbarFlow(ProjectVideoFormat format);
    // The editor's record button: opens the flow for a studio take.
    void startNewRecording();
    // Opens the flow and records the display under the pointer at once; silent when the flow is up,
    // a take runs or leaving is blocked.
    QCoro::Task<void> recordEntireScreen();
    // Starts or stops: the hot key and the Start/Stop Recording command.
    QCoro::Task<void> toggleRecording();
    // Starts the take for the flow's chosen target; a failure goes to the error message.
    QCoro::Task<void> startRecording();
    // Stops the take and hands its video to the studio window (showEditor, once per take), or says
    // "Failed to stop recording"; then brings the studio window forward. A request when no take
    // exists (a late duplicate of a stop) does nothing.
    QCoro::Task<void> stopRecording();
    // The capture flow closed (cancel, stop, delete, or a failure to show).
    void captureToolbarDidDismiss();
    // Refreshes the displays and windows, asking for screen access when needed; without it, says so.
    QCoro::Task<void> refreshAvailableSources();

    // The capture geometry of the last take's video: the display, window or region it recorded in
    // points and the scale factor of its display. None only without a target and with a video that
    // cannot be read.
    QCoro::Task<std::optional<CaptureMeta>> buildCaptureMeta(std::filesystem::path videoURL);
    // The project of a take's new package: its media, capture geometry, the three empty tracks and
    // the render settings of the take's format with the stored camera corner and reel split. None
    // when the package's screen video cannot be read.
    QCoro::Task<std::optional<VorlaneProject>> createProject(PackageInfo packageInfo);

    // EditorAppState: the editor reports its saves here.
    bool isOpenEditor(const EditorModel& model) const override;
    void publishSavedProject(const std::filesystem::path& packageURL, const VorlaneProject& project) override;

signals:
    void showRecordingSetupChanged(bool show);
    void pendingOpenURLChanged();
    void isCreatingProjectChanged(bool creating);
    void generateRecordingOnOpenChanged(bool generate);
    // After any change of this object, its capture settings, navigation state or recording state.
    void changed();

private:
    class RecordingPort;

    QCoro::Task<bool> confirmLeaving();
    double primaryScaleFactor(const std::vector<DisplayInfo>& displays) const;

    Services m_services;
    EditorSession* m_editorSession;
    CaptureSettings m_capture;
    NavigationState m_navigation;
    RecordingState m_recording;
    PermissionsManager m_permissions;
    StudioWindow m_studioWindow;
    AppNotifications m_notifications;
    std::unique_ptr<RecordingPort> m_recordingPort;

    bool m_showRecordingSetup = false;
    std::optional<std::filesystem::path> m_pendingOpenURL;
    bool m_isCreatingProject = false;
    bool m_generateRecordingOnOpen = false;
    std::shared_ptr<CaptureFlow> m_captureFlow;
    std::function<bool()> m_openEditorExporting;
    bool m_takeInProgress = false;
    uint64_t m_reportedTake = 0;   // the finished take whose stop was last handed over
};

}  // namespace vorlane
