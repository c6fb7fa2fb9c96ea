#pragma once

#include "ViewModels/EditorDocument.h"
#include "ViewModels/EditorNarration.h"
#include "ViewModels/EditorPorts.h"

#include <functional>
#include <memory>
#include <string>

namespace vorlane {

class WordRecognizing;

// Cutting the narration's filler sounds and long pauses, and taking every cut back. Main thread
// only; the run's result arriving after this part is gone touches nothing.
class EditorFillerRemoval {
public:
    EditorFillerRemoval(EditorDocument& document, const EditorNarration& narration, EditorPorts& ports);
    ~EditorFillerRemoval();
    EditorFillerRemoval(const EditorFillerRemoval&) = delete;
    EditorFillerRemoval& operator=(const EditorFillerRemoval&) = delete;

    // Cuts the narration's filler sounds and shortens its long pauses inside the trim window: the
    // words are recognised and the audio measured off the main thread (on the ports' executor, else
    // at once); the plan then replaces the detected cuts of the cut track (manual cuts stay) as one
    // undo step, read against the project as it is when the work is done. `done` always gets the
    // line for the user, on the main thread (an empty line when the editor went meanwhile). The
    // recogniser may throw or give none: then only long pauses are cut.
    void run(std::shared_ptr<const WordRecognizing> recognizer, std::function<void(std::string)> done);
    // Removes every cut, detected and manual, keeping the (empty) track: one undo step, selected
    // cuts deselected, marked unsaved, the preview refreshed. Nothing without a cut.
    void restoreAllCuts();

private:
    EditorDocument& m_document;
    const EditorNarration& m_narration;
    EditorPorts& m_ports;
    std::shared_ptr<EditorFillerRemoval*> m_self;
};

}  // namespace vorlane
