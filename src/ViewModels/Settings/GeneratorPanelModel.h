#pragma once

#ifndef Q_MOC_RUN   // moc needs nothing from these
#include "Models/GenerationSettings.h"
#include "Timeline/TrackType.h"
#include "ViewModels/EditorModel.h"
#endif

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorlane {

class EditorViewModel;
class GenerationSettingsManager;
class Timeline;

// The state of the generator panel: which track types a run regenerates, whether this panel's run
// is under way, and the one line that reports its outcome. The run itself is the editor model's.
//
// The outcome is reported as it was: the counts of the regenerated tracks, in the order of the
// options, when the run completed; otherwise a line that starts with the failure prefix ("Failed:")
// and says why nothing was made (the editor's error, no recorded pointer data, another generation
// running, cancelled). The mode picker edits the application defaults and saves them at once.
//
// Main thread.
class GeneratorPanelModel : public QObject {
    Q_OBJECT

public:
    // What the panel uses of the editor.
    struct Editor {
        std::function<void(const std::set<TrackType>&, std::function<void(GenerationOutcome)>)> runGeneration;
        std::function<const Timeline&()> timeline;   // the open project's
        std::function<std::optional<std::string>()> errorMessage;
    };

    struct Option {
        TrackType type;
        std::string name;          // looked up once, when the panel is made
        std::string description;
        const char* icon;          // a symbol name
    };

    GeneratorPanelModel(Editor editor, GenerationSettingsManager& manager, QObject* parent = nullptr);
    // The open editor's, on the given store of generation settings.
    GeneratorPanelModel(EditorViewModel& editor, GenerationSettingsManager& manager, QObject* parent = nullptr);

    // Smart Zoom (transform), Cursor Style (cursor), Keystroke (keystroke), in this order.
    const std::vector<Option>& options() const { return m_options; }

    const std::set<TrackType>& selectedTypes() const { return m_selected; }
    bool isSelected(TrackType type) const { return m_selected.contains(type); }
    // Ignored while a run is under way: its types are fixed.
    void setSelected(TrackType type, bool selected);

    bool isGenerating() const { return m_generating; }
    bool canGenerate() const { return !m_generating && !m_selected.empty(); }
    // "Generating...", "Generate All Segments" or "Generate Selected (n)".
    std::string buttonLabel() const;

    const std::optional<std::string>& result() const { return m_result; }
    bool resultIsFailure() const { return m_resultIsFailure; }
    static std::string failurePrefix();   // "Failed:" in the in-app language

    GenerationMode mode() const;
    // Stores the mode into the application defaults and writes them to their file at once.
    void setMode(GenerationMode mode);

    // Starts a run of exactly the selected types; nothing while one runs or none is selected.
    void generate();
    // A fresh panel: all three types selected, no result. Nothing while a run is under way.
    void reset();

signals:
    void changed();

private:
    void finish(GenerationOutcome outcome);
    void setFailure(const std::string& reason);

    Editor m_editor;
    QPointer<GenerationSettingsManager> m_manager;
    std::vector<Option> m_options;
    std::set<TrackType> m_selected;
    bool m_generating = false;
    std::optional<std::string> m_result;
    bool m_resultIsFailure = false;
};

}  // namespace vorlane
