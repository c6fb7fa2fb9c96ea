#pragma once

// The editor model behind an editor's view model, for tests and benchmarks that drive or check it
// directly; the program's screens reach the editor only through the view models it hands them.

#include "ViewModels/EditorViewModel.h"

namespace vorlane::testsupport {

struct EditorModelAccess {
    static EditorModel& model(EditorViewModel& editor) { return editor.model(); }
    static const EditorModel& model(const EditorViewModel& editor) { return editor.model(); }
};

inline EditorModel& editorModel(EditorViewModel& editor) { return EditorModelAccess::model(editor); }
inline const EditorModel& editorModel(const EditorViewModel& editor) { return EditorModelAccess::model(editor); }

}  // namespace vorlane::testsupport
