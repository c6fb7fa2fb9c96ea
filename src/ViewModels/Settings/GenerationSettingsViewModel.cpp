#include "ViewModels/Settings/GenerationSettingsViewModel.h"

#include <QCoreApplication>

namespace vorlane {

GenerationSettingsViewModel::GenerationSettingsViewModel(GenerationSettingsManager& manager, Ports ports, QObject* parent)
    : QObject(parent), m_manager(&manager), m_ports(std::move(ports)) {
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] {
        if (m_manager) m_manager->saveSettings();
    });
    connect(m_manager, &GenerationSettingsManager::settingsChanged, this,
            &GenerationSettingsViewModel::applicationDefaultsChanged);
    connect(m_manager, &GenerationSettingsManager::presetsChanged, this, &GenerationSettingsViewModel::presetsChanged);
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &GenerationSettingsViewModel::flushPendingSave);
}

GenerationSettingsViewModel::~GenerationSettingsViewModel() { flushPendingSave(); }

void GenerationSettingsViewModel::setScope(GenerationSettingsScope scope) {
    if (scope == m_scope) return;
    m_scope = scope;
    if (scope == GenerationSettingsScope::thisProject) loadProjectCopy();
    emit scopeChanged();
    emit editingSettingsChanged();
}

GenerationSettings GenerationSettingsViewModel::editingSettings() const {
    if (m_scope == GenerationSettingsScope::thisProject && m_projectSettings) return *m_projectSettings;
    return m_manager ? m_manager->settings() : GenerationSettings::defaults();
}

void GenerationSettingsViewModel::setEditingSettings(const GenerationSettings& settings) {
    if (m_scope == GenerationSettingsScope::appDefaults) {
        // The manager publishes; applicationDefaultsChanged() schedules the save and redraws.
        if (m_manager) m_manager->setSettings(settings);
        return;
    }
    // Every write goes to the editor, even an equal one: what the editor holds may differ.
    m_projectSettings = settings;
    if (m_ports.postProjectSettings) m_ports.postProjectSettings(m_copyProjectId, settings);
    emit editingSettingsChanged();
}

void GenerationSettingsViewModel::edit(const std::function<void(GenerationSettings&)>& change) {
    GenerationSettings settings = editingSettings();
    change(settings);
    setEditingSettings(settings);
}

void GenerationSettingsViewModel::resetAll() { setEditingSettings(GenerationSettings::defaults()); }

void GenerationSettingsViewModel::regenerate() {
    if (m_ports.postRegenerate) m_ports.postRegenerate();
}

bool GenerationSettingsViewModel::savePreset(const std::string& name) {
    if (name.empty() || !m_manager) return false;
    m_manager->savePreset(name);
    return true;
}

void GenerationSettingsViewModel::loadPreset(const Uuid& id) {
    if (m_manager) m_manager->loadPreset(id);
}

void GenerationSettingsViewModel::deletePreset(const Uuid& id) {
    if (m_manager) m_manager->deletePreset(id);
}

void GenerationSettingsViewModel::followCurrentProject() {
    if (m_scope != GenerationSettingsScope::thisProject) return;
    const std::optional<ProjectInEditor> project = m_ports.currentProject ? m_ports.currentProject() : std::nullopt;
    const Uuid projectId = project ? project->projectId : Uuid();
    const Uuid sessionId = project ? project->sessionId : Uuid();
    if (projectId == m_copyProjectId && sessionId == m_copySessionId) return;
    loadProjectCopy();
    emit editingSettingsChanged();
}

void GenerationSettingsViewModel::flushPendingSave() {
    if (!m_saveTimer.isActive()) return;
    m_saveTimer.stop();
    if (m_manager) m_manager->saveSettings();
}

void GenerationSettingsViewModel::loadProjectCopy() {
    const std::optional<ProjectInEditor> project = m_ports.currentProject ? m_ports.currentProject() : std::nullopt;
    m_copyProjectId = project ? project->projectId : Uuid();
    m_copySessionId = project ? project->sessionId : Uuid();
    if (project && project->settings) {
        m_projectSettings = *project->settings;
    } else {
        m_projectSettings = m_manager ? m_manager->settings() : GenerationSettings::defaults();
    }
}

void GenerationSettingsViewModel::applicationDefaultsChanged() {
    if (m_scope != GenerationSettingsScope::appDefaults) return;
    // At most one write per interval, of the value current when it runs.
    if (!m_saveTimer.isActive()) m_saveTimer.start();
    emit editingSettingsChanged();
}

}  // namespace vorlane
