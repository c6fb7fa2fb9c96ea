#include "Project/Managers/GenerationSettingsManager.h"

#include "Core/Json.h"
#include "Platform/Log.h"
#include "Platform/StandardFolders.h"
#include "Project/Managers/StoreFiles.h"

#include <algorithm>

namespace vorlane {

namespace {

void logKept(const std::optional<std::filesystem::path>& kept) {
    if (kept) Log::project().warning("Kept the unreadable file as %@", *kept);
}

}  // namespace

Json toJson(const GenerationSettingsPreset& preset) {
    return Json{{"id", preset.id.toString()},
                {"name", preset.name},
                {"settings", toJson(preset.settings)},
                {"createdAt", formatIsoDate(preset.createdAt)}};
}

GenerationSettingsPreset readGenerationSettingsPreset(const JsonReader& in) {
    return GenerationSettingsPreset{readUuid(in["id"]), in.string("name"), readGenerationSettings(in["settings"]),
                                    readTimestamp(in["createdAt"])};
}

GenerationSettingsManager& GenerationSettingsManager::shared() {
    static GenerationSettingsManager* const manager =
        new GenerationSettingsManager(StandardFolders::applicationSupport());
    return *manager;
}

GenerationSettingsManager::GenerationSettingsManager(std::filesystem::path folder, QObject* parent)
    : QObject(parent), m_settingsStore(folder / "generation_settings.json"),
      m_presetsStore(folder / "generation_presets.json") {
    loadSettings();
    loadPresets();
}

void GenerationSettingsManager::setSettings(const GenerationSettings& settings) {
    if (settings == m_settings) return;
    m_settings = settings;
    emit settingsChanged();
}

void GenerationSettingsManager::loadSettings() {
    try {
        if (auto stored = m_settingsStore.load(readGenerationSettings)) m_settings = std::move(*stored);
    } catch (const std::exception& error) {
        Log::project().error("Failed to load generation settings: %@", error);
    }
}

void GenerationSettingsManager::loadPresets() {
    try {
        auto stored = m_presetsStore.load([](const JsonReader& in) { return in.elements(readGenerationSettingsPreset); });
        if (stored) m_presets = std::move(*stored);
    } catch (const std::exception& error) {
        Log::project().error("Failed to load generation presets: %@", error);
    }
}

void GenerationSettingsManager::saveSettings() {
    try {
        logKept(m_settingsStore.save(toJson(m_settings)));
    } catch (const std::exception& error) {
        Log::project().error("Failed to save generation settings: %@", error);
    }
}

void GenerationSettingsManager::savePresets() {
    try {
        Json list = Json::array();
        for (const auto& preset : m_presets) list.push_back(toJson(preset));
        logKept(m_presetsStore.save(list));
    } catch (const std::exception& error) {
        Log::project().error("Failed to save generation presets: %@", error);
    }
}

void GenerationSettingsManager::savePreset(const std::string& name) {
    m_presets.push_back(GenerationSettingsPreset{Uuid::random(), name, m_settings, currentTimestamp()});
    savePresets();
    emit presetsChanged();
}

void GenerationSettingsManager::loadPreset(const Uuid& id) {
    auto found = std::find_if(m_presets.begin(), m_presets.end(), [&](const auto& p) { return p.id == id; });
    if (found == m_presets.end()) return;
    const bool changed = found->settings != m_settings;
    m_settings = found->settings;
    saveSettings();
    if (changed) emit settingsChanged();
}

void GenerationSettingsManager::deletePreset(const Uuid& id) {
    const auto removed = std::erase_if(m_presets, [&](const auto& preset) { return preset.id == id; });
    savePresets();
    if (removed > 0) emit presetsChanged();
}

}  // namespace vorlane
