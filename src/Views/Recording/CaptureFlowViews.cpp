#include "Views/Recording/CaptureFlowViews.h"

#include "Views/Recording/CaptureOverlayController.h"
#include "Views/Recording/CaptureToolbarPanel.h"
#include "Views/Recording/CountdownPanel.h"
#include "Views/Recording/RecordingSetupPanel.h"

#include <QMessageBox>
#include <QPushButton>

namespace vorlane {

namespace {

// A widget handed to the flow is deleted on a later loop turn: the flow may drop it from one of
// its own handlers.
template <class Widget> struct LaterDeleter {
    void operator()(Widget* widget) const {
        widget->hide();
        widget->deleteLater();
    }
};

class ToolbarHandle final : public CaptureToolbarPanelPort {
public:
    explicit ToolbarHandle(CaptureToolbarPanel* panel) : m_panel(panel) {}
    void resizeToContent() override { m_panel->resizeToContent(); }
    void orderFront() override { m_panel->orderFront(); }
    void orderOut() override { m_panel->orderOut(); }
    void removeEscapeMonitor() override { m_panel->removeEscapeMonitor(); }
    std::optional<Rect> visibleFrame() const override { return m_panel->visibleFrame(); }

private:
    std::unique_ptr<CaptureToolbarPanel, LaterDeleter<CaptureToolbarPanel>> m_panel;
};

class SetupHandle final : public RecordingSetupPanelPort {
public:
    explicit SetupHandle(RecordingSetupPanel* panel) : m_panel(panel) {}
    void makeKeyAndOrderFront() override { m_panel->makeKeyAndOrderFront(); }
    void orderOut() override { m_panel->orderOut(); }
    std::optional<Rect> visibleFrame() const override { return m_panel->visibleFrame(); }

private:
    std::unique_ptr<RecordingSetupPanel, LaterDeleter<RecordingSetupPanel>> m_panel;
};

class CountdownHandle final : public CountdownPanelPort {
public:
    explicit CountdownHandle(CountdownPanel* panel) : m_panel(panel) {}
    void startCountdown(int seconds, std::optional<Rect> recorded, std::function<void()> onComplete,
                        std::function<void()> onCancel) override {
        m_panel->startCountdown(seconds, recorded, std::move(onComplete), std::move(onCancel));
    }
    void cancelCountdown() override { m_panel->cancelCountdown(); }

private:
    std::unique_ptr<CountdownPanel, LaterDeleter<CountdownPanel>> m_panel;
};

bool askToDiscard() {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Discard this recording?"));
    box.setText(QStringLiteral("Discard this recording?"));
    box.setInformativeText(QStringLiteral("It stops now and moves to the Trash."));
    QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == discard;
}

}  // namespace

CaptureFlowPanels captureFlowViews(std::shared_ptr<CaptureDesktop> desktop) {
    CaptureFlowPanels panels;
    panels.makeToolbar = [desktop](std::shared_ptr<CaptureFlowModel> flow) -> std::unique_ptr<CaptureToolbarPanelPort> {
        return std::make_unique<ToolbarHandle>(new CaptureToolbarPanel(std::move(flow), desktop));
    };
    panels.makeSetupPanel = [desktop](std::shared_ptr<CaptureFlowModel> flow) -> std::unique_ptr<RecordingSetupPanelPort> {
        return std::make_unique<SetupHandle>(new RecordingSetupPanel(std::move(flow), desktop));
    };
    panels.makeCountdown = [desktop]() -> std::unique_ptr<CountdownPanelPort> {
        return std::make_unique<CountdownHandle>(new CountdownPanel(desktop));
    };
    panels.makeOverlays = [desktop]() -> std::unique_ptr<SelectionOverlaysPort> {
        return std::make_unique<CaptureOverlayController>(desktop);
    };
    panels.confirmDiscard = &askToDiscard;
    return panels;
}

}  // namespace vorlane
