#pragma once

#include "Timeline/RecordingSpan.h"

#include <QObject>
#include <QPointer>

namespace vorlane {

class CaptureToolbarCoordinator;
class RecordingState;
class UserDefaults;

// What the capture toolbar's bar shows of a running take and the commands it sends: the clock and
// the pause, the take's input switches and its camera, Stop, Record again and Discard. It holds the
// flow and the take weakly: once either is gone the bar reads as idle and its commands do nothing.
// changed() follows every change of the flow and of the take the bar draws. Main thread.
class RecordingBarModel final : public QObject {
    Q_OBJECT

public:
    // `userDefaults` outlives the model.
    RecordingBarModel(CaptureToolbarCoordinator& coordinator, RecordingState& recording, UserDefaults& userDefaults,
                      QObject* parent = nullptr);
    ~RecordingBarModel() override;

    bool isPaused() const;
    // Seconds recorded so far.
    double duration() const;
    // Whether the take records the input: once it runs, what it started with (a microphone that was
    // not connected at the start is left out even though the preference is on); before that the
    // preferences the take reads. The cursor always is.
    bool isAvailable(RecordingToggle toggle) const;
    // Switched off by the user during the take.
    bool isOff(RecordingToggle toggle) const;
    bool isCameraRecording() const;
    bool isCameraHidden() const;
    bool isStartingCamera() const;

    void stop();
    void togglePause();
    void restart();
    void discard();
    // Switches an input off, or back on.
    void toggleInput(RecordingToggle toggle);
    // Hides or shows the take's camera; starts it when the take records none.
    void pressCamera();

signals:
    void changed();

private:
    QPointer<CaptureToolbarCoordinator> m_coordinator;
    QPointer<RecordingState> m_recording;
    UserDefaults& m_userDefaults;
};

}  // namespace vorlane
