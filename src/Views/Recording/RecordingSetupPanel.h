#pragma once

#ifndef Q_MOC_RUN
#include "App/CaptureDesktop.h"
#include "App/CaptureFlowPanels.h"
#endif

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace vorlane {

class CaptureToolbarCoordinator;

// The panel beside the toolbar while the user picks what to record: the target kind, Record and
// Cancel. It takes the keyboard, so Escape reaches the flow. Main thread.
class RecordingSetupPanel final : public QWidget, public RecordingSetupPanelPort {
    Q_OBJECT

public:
    static constexpr const char* kObjectName = "recordingSetup";

    RecordingSetupPanel(CaptureToolbarCoordinator& coordinator, std::shared_ptr<CaptureDesktop> desktop);

    void makeKeyAndOrderFront() override;
    void orderOut() override;
    std::optional<Rect> visibleFrame() const override;

private:
    void refresh();

    QPointer<CaptureToolbarCoordinator> m_coordinator;
    std::shared_ptr<CaptureDesktop> m_desktop;
    QPushButton* m_screen = nullptr;
    QPushButton* m_window = nullptr;
};

}  // namespace vorlane
