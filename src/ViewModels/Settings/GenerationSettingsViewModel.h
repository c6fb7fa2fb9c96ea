#pragma once

#ifndef Q_MOC_RUN   // moc needs nothing from these
#include "Core/Uuid.h"
#include "Models/GenerationSettings.h"
#include "Project/Managers/GenerationSettingsManager.h"
#endif

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// Which generation settings the window edits.
enum class GenerationSettingsScope { appDefaults, thisProject };

// The project the main window shows, as the window needs it.
struct ProjectInEditor {
    Uuid sessionId;   // the editor session: a project opened anew is another session
    Uuid projectId;
    std::optional<GenerationSettings> settings;   // none: the project uses the application defaults
};

// The state of the generation settings window: the scope, the value it edits and the presets.
//
// App Defaults edits the manager's settings; each change is saved, a burst of changes (a slider
// drag) coalesced into one write of the latest value at most every kSaveDelayMs, and a pending write
// is flushed when the window closes, when this model goes away and when the application quits.
// This Project edits a working copy of the open project's settings and hands every change to the
// editor with the project's id; the copy is loaded when the scope becomes This Project and again
// whenever another project (or another editor session) is shown, so the copy of one project is
// never posted for another. The presets always belong to the application defaults.
//
// Main thread.
class GenerationSettingsViewModel : public QObject {
    Q_OBJECT

public:
    static constexpr int kSaveDelayMs = 250;

    struct Ports {
        // The project open in the editor; none when no project is open.
        std::function<std::optional<ProjectInEditor>()> currentProject;
        // "projectGenerationSettingsChanged" for the project with this id (nil: no project open).
        std::function<void(const Uuid& projectId, const GenerationSettings& settings)> postProjectSettings;
        // "regenerateTimeline".
        std::function<void()> postRegenerate;
    };

    GenerationSettingsViewModel(GenerationSettingsManager& manager, Ports ports, QObject* parent = nullptr);
    ~GenerationSettingsViewModel() override;

    GenerationSettingsScope scope() const { return m_scope; }
    // Entering This Project loads the copy (posting and saving nothing); leaving it keeps the
    // copy unseen until the next entry loads it afresh.
    void setScope(GenerationSettingsScope scope);

    // What the controls show and edit in the current scope.
    GenerationSettings editingSettings() const;
    void setEditingSettings(const GenerationSettings& settings);
    // A change of some fields of the edited value.
    void edit(const std::function<void(GenerationSettings&)>& change);

    // Back to the built-in defaults, in the current scope only.
    void resetAll();
    void regenerate();

    const std::vector<GenerationSettingsPreset>& presets() const { return m_manager->presets(); }
    // Stores the application defaults under `name` as typed; an empty name stores nothing (false).
    bool savePreset(const std::string& name);
    void loadPreset(const Uuid& id);
    void deletePreset(const Uuid& id);

    // The main window shows another project or editor session: in This Project the copy is loaded
    // from it again (nothing is posted). Call on every change of the shown project.
    void followCurrentProject();

    // Writes a coalesced save of the application defaults now, if one is pending.
    void flushPendingSave();
    bool hasPendingSave() const { return m_saveTimer.isActive(); }

signals:
    void scopeChanged();
    // The shown value changed (an edit, a scope switch, a reset, a preset, another project).
    void editingSettingsChanged();
    void presetsChanged();

private:
    void loadProjectCopy();
    void applicationDefaultsChanged();

    QPointer<GenerationSettingsManager> m_manager;
    Ports m_ports;
    GenerationSettingsScope m_scope = GenerationSettingsScope::appDefaults;
    std::optional<GenerationSettings> m_projectSettings;
    Uuid m_copyProjectId;   // the project (and session) the copy was loaded for
    Uuid m_copySessionId;
    QTimer m_saveTimer;
};

}  // namespace vorlane
