#pragma once

// The program's item in the desktop's tray (the menu-bar extra): an icon that shows whether a take
// runs (idle, recording, paused; the clock in its tooltip, since a tray shows no text) and, on a
// click, a small panel whose content follows the application's state: the take's controls while
// recording, a short status while the capture flow is open, the reason while the program is busy,
// otherwise the start controls; below them always "Open Tessary" and "Quit Tessary". Texts are in
// the system's language. Without a tray host there is no item (logged). Main thread.

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QCheckBox;
class QLabel;

namespace vorlane {

class MenuBarModel;

// The clock of the label and the panel: m:ss below an hour, else h:mm:ss; negative, infinite and
// not-a-number values read as 0, values beyond the integer range as that range's end.
struct MenuBarStatus {
    MenuBarStatus() = delete;
    static QString clock(double seconds);
};

// Which section the panel shows: the first rule that holds wins.
enum class MenuBarContent { recording, captureFlow, busy, start };
MenuBarContent menuBarContent(bool isRecording, bool captureFlowOpen, bool isBusy);

class MenuBarPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 320;
    // The QCoreApplication::translate context of the panel's and the tray icon's labels, whose
    // keys are their English texts.
    static constexpr const char* kTranslationContext = "MenuBar";

    struct Services {
        std::function<void()> quit;   // AppQuit's road
        // The microphone or camera picker of the start controls, bound to its two preferences; the
        // DevicePicker over the desktop's devices when empty.
        std::function<QWidget*(const QString& title, bool video, const char* enabledKey, const char* deviceKey)>
            makeDevicePicker;
    };

    // `model` outlives the panel.
    MenuBarPanel(MenuBarModel& model, Services services, QWidget* parent = nullptr);

    MenuBarContent content() const;
    // Opens as a popup beside the tray icon's rectangle (or at the pointer when it is empty).
    void showBeside(const QRect& iconGeometry);
    // The take's Stop: through the capture flow when it is open, else the application state.
    void stop();
    // Re-reads the state into the section on screen.
    void refresh();

    QWidget* section(MenuBarContent content) const;

private:
    QWidget* makeStartControls();
    QWidget* makeRecordingControls();
    QWidget* makeCaptureFlowStatus();
    QWidget* makeBusyRow();
    QCheckBox* preferenceToggle(const QString& title, const char* key, bool fallback);
    QCheckBox* sourceToggle(const QString& title, int toggle);
    void closeThen(std::function<void()> action);

    MenuBarModel& m_model;
    Services m_services;
    QWidget* m_sections[4] = {};
    // Recording controls that follow the take.
    QLabel* m_statusSymbol = nullptr;
    QLabel* m_statusTitle = nullptr;
    QLabel* m_clock = nullptr;
    QAbstractButton* m_pause = nullptr;
    QWidget* m_restartRow = nullptr;
    QCheckBox* m_showCamera = nullptr;
    QWidget* m_startingCamera = nullptr;
    QAbstractButton* m_turnOnCamera = nullptr;
    QCheckBox* m_sourceToggles[3] = {};
    QLabel* m_warning = nullptr;
    QWidget* m_savingRow = nullptr;
    QWidget* m_pickingRow = nullptr;
    QLabel* m_busyReason = nullptr;
    QCheckBox* m_systemAudio = nullptr;
};

// The tray icon itself; its click opens the panel.
class MenuBarLabel : public QObject {
    Q_OBJECT

public:
    enum class State { idle, recording, paused };
    static QIcon icon(State state);

    // `model` outlives the label.
    MenuBarLabel(MenuBarModel& model, MenuBarPanel* panel, QObject* parent = nullptr);
    ~MenuBarLabel() override;

    // Docks the icon when the desktop has a tray; false when it has none.
    bool install();
    State state() const { return m_state; }
    QSystemTrayIcon& trayIcon() { return m_tray; }

private:
    void refresh();

    MenuBarModel& m_model;
    QPointer<MenuBarPanel> m_panel;
    QSystemTrayIcon m_tray;
    State m_state = State::idle;
    bool m_iconSet = false;
};

}  // namespace vorlane
