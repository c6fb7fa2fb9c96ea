#include "ViewModels/EditorUndoGrouping.h"

namespace vorlane {

EditorUndoGrouping::EditorUndoGrouping(EditorScheduler& scheduler, std::function<void()> recordStep)
    : m_scheduler(scheduler), m_recordStep(std::move(recordStep)) {}

EditorUndoGrouping::~EditorUndoGrouping() { m_scheduler.cancel(m_burstTimer); }

void EditorUndoGrouping::bindingEdit() {
    if (!m_isInBurst) {
        m_isInBurst = true;
        m_recordStep();
    }
    m_scheduler.cancel(m_burstTimer);
    // Cancelled when this goes, so the timer never outlives it.
    m_burstTimer = m_scheduler.schedule(0.5, [this] { m_isInBurst = false; });
}

void EditorUndoGrouping::closeBurst() {
    m_scheduler.cancel(m_burstTimer);
    m_burstTimer = 0;
    m_isInBurst = false;
}

void EditorUndoGrouping::canvasOrBindingEdit() {
    if (!m_isInCanvasEdit) return bindingEdit();
    if (!m_hasCanvasEditStep) {
        m_recordStep();
        m_hasCanvasEditStep = true;
    }
}

void EditorUndoGrouping::canvasOrStepEdit() {
    if (!m_isInCanvasEdit) return m_recordStep();
    if (!m_hasCanvasEditStep) {
        m_recordStep();
        m_hasCanvasEditStep = true;
    }
}

void EditorUndoGrouping::beginCanvasEdit() {
    if (m_isInCanvasEdit) return;
    closeBurst();
    m_isInCanvasEdit = true;
    m_hasCanvasEditStep = false;
}

void EditorUndoGrouping::endCanvasEdit() {
    m_isInCanvasEdit = false;
    m_hasCanvasEditStep = false;
}

void EditorUndoGrouping::closeForHistory() {
    closeBurst();
    m_hasCanvasEditStep = false;
}

}  // namespace vorlane
