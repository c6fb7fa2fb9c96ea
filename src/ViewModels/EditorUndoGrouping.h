#pragma once

#include "ViewModels/EditorPorts.h"

#include <functional>

namespace vorlane {

// When an edit of the open project records its undo step. Edits through bindings (a slider, a field)
// record one step per burst, which ends 0.5 s after its last edit; a drag on the preview canvas records
// one step per drag, before its first edit, and a drag that changed nothing records none. Undo and
// redo end an open burst, so the next edit starts a step of its own. Main thread.
class EditorUndoGrouping {
public:
    // `recordStep` takes the undo snapshot of the project as it is now.
    EditorUndoGrouping(EditorScheduler& scheduler, std::function<void()> recordStep);
    ~EditorUndoGrouping();
    EditorUndoGrouping(const EditorUndoGrouping&) = delete;
    EditorUndoGrouping& operator=(const EditorUndoGrouping&) = delete;

    // A binding edit: a step when it opens a burst.
    void bindingEdit();
    // An edit a canvas drag may make (render settings): the drag's step inside a drag, else a binding edit.
    void canvasOrBindingEdit();
    // An edit a canvas drag may make that is otherwise a step of its own (region boxes).
    void canvasOrStepEdit();
    void beginCanvasEdit();   // ends an open burst
    void endCanvasEdit();
    // Ends an open burst.
    void closeBurst();
    // Before an undo or a redo: an open burst ends, and a running drag records its next edit again.
    void closeForHistory();
    bool isInBindingEdit() const { return m_isInBurst; }

private:
    EditorScheduler& m_scheduler;
    std::function<void()> m_recordStep;
    bool m_isInBurst = false;
    EditorScheduler::Token m_burstTimer = 0;
    bool m_isInCanvasEdit = false;
    bool m_hasCanvasEditStep = false;
};

}  // namespace vorlane
