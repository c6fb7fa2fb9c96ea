#include "Project/Managers/GenerationSettingsManager.h"

#include "Core/Json.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/StandardFolders.h"
#include "Project/Managers/StoreFiles.h"

#include <algorithm>

namespace vorlane {

namespace {

// Writes `bytes` to `file`, first keeping an unreadable earlier file under another name.
void writeStore(const std::filesystem::path& file, const std::string& bytes, bool& fileIsUnreadable) {
    StandardFolders::createPrivateFolders(file.parent_path());
    if (fileIsUnreadable && StoreFiles::itemExists(file)) {
        const auto kept = StoreFiles::moveAside(file, ".unreadable");
        Log::project().warning("Kept the unreadable file as %@", kept);
    }
    fileIsUnreadable = false;
    writeFileAtomically(file, bytes);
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
    : QObject(parent), m_folder(std::move(folder)) {
    loadSettings();
    loadPresets();
}

void GenerationSettingsManager::setSettings(const GenerationSettings& settings) {
    if (settings == m_settings) return;
    m_settings = settings;
    emit settingsChanged();
}

void GenerationSettingsManager::loadSettings() {
    const auto file = settingsFile();
    if (!StoreFiles::itemExists(file)) return;
    try {
        const Json doc = JsonReader::parseText(StoreFiles::readStoreFile(file));
        m_settings = readGenerationSettings(JsonReader(doc));
    } catch (const std::exception& error) {
        Log::project().error("Failed to load generation settings: %@", error);
        m_settingsFileIsUnreadable = true;
    }
}

void GenerationSettingsManager::loadPresets() {
    const auto file = presetsFile();
    if (!StoreFiles::itemExists(file)) return;
    try {
        const Json doc = JsonReader::parseText(StoreFiles::readStoreFile(file));
        m_presets = JsonReader(doc).elements(readGenerationSettingsPreset);
    } catch (const std::exception& error) {
        Log::project().error("Failed to load generation presets: %@", error);
        m_presetsFileIsUnreadable = true;
    }
}

void GenerationSettingsManager::saveSettings() {
    try {
        writeStore(settingsFile(), json::dumpPretty(toJson(m_settings)), m_settingsFileIsUnreadable);
    } catch (const std::exception& error) {
        Log::project().error("Failed to save generation settings: %@", error);
    }
}

void GenerationSettingsManager::savePresets() {
    try {
        Json list = Json::array();
        for (const auto& preset : m_presets) list.push_back(toJson(preset));
        writeStore(presetsFile(), json::dumpPretty(list), m_presetsFileIsUnreadable);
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
