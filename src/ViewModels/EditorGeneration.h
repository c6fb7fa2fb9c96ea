#pragma once

#include "ViewModels/EditorDocument.h"   // first (see there)
#include "Generators/SegmentCamera/SegmentSpringSimulator.h"
#include "Models/GenerationSettings.h"
#include "ViewModels/EditorPorts.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>

namespace vorlane {

// How a generation ended.
enum class GenerationOutcome { completed, skipped, cancelled, failed, refused };

// The editor's generation of the camera, cursor and keystroke tracks from the recorded input, and the
// zoom modes. The recorded input is read and the frames analysed off the main thread (on the ports'
// executor; without one nothing runs). While a generation runs, the document's edits are blocked (the
// result would overwrite them, and undoing the generation would revert them too), and a second
// generation is refused.
//
// Main thread only. Completions that arrive after this part is gone touch nothing.
class EditorGeneration {
public:
    EditorGeneration(EditorDocument& document, EditorPorts& ports);
    ~EditorGeneration();
    EditorGeneration(const EditorGeneration&) = delete;
    EditorGeneration& operator=(const EditorGeneration&) = delete;

    // Regenerates the tracks named in `types`; progress runs 0…0.9. One undo step.
    void run(const std::set<TrackType>& types, std::function<void(GenerationOutcome)> done = {});
    // Rebuilds only the camera track for a zoom mode (off: an empty track). One undo step.
    void applyZoomMode(ZoomMode mode, std::function<void(GenerationOutcome)> done = {});
    void cancel();
    std::optional<double> progress() const { return m_progress; }
    bool isRunning() const { return m_progress.has_value(); }

    // The project's own generation settings, changed in the settings window: one change of the
    // project, no undo step, marked unsaved.
    void setProjectSettings(GenerationSettings settings);

private:
    void setProgress(std::optional<double> progress);
    void writeGeneratedTracks(std::optional<CameraTrack> camera, std::optional<CursorTrackV2> cursor,
                              std::optional<KeystrokeTrackV2> keystroke);

    EditorDocument& m_document;
    EditorPorts& m_ports;
    std::optional<double> m_progress;
    std::stop_source m_stop;
    std::shared_ptr<EditorGeneration*> m_self;
};

}  // namespace vorlane
