#pragma once

// The application-wide generation settings (used when a project has none of its own) and the user's
// named snapshots of them, kept in "generation_settings.json" and "generation_presets.json" of the
// application-support folder.

#include "Core/Json.h"
#include "Core/Timestamp.h"
#include "Core/Uuid.h"
#include "Models/GenerationSettings.h"
#include "Project/Managers/StoreFiles.h"

#include <QObject>

#include <filesystem>
#include <string>
#include <vector>

namespace vorlane {

// Never changed once made: it can only be applied or deleted.
struct GenerationSettingsPreset {
    Uuid id;
    std::string name;   // as given: not trimmed, may repeat
    GenerationSettings settings;
    Timestamp createdAt{};

    bool operator==(const GenerationSettingsPreset&) const = default;
};

// {"createdAt", "id", "name", "settings"}, all written and all required.
Json toJson(const GenerationSettingsPreset& preset);
GenerationSettingsPreset readGenerationSettingsPreset(const JsonReader& in);

// Failures are never reported to callers: they are logged in the "project" category and the
// in-memory values stay. A file that could not be read is renamed with the suffix ".unreadable"
// (then "…-2", …) before the next write replaces it.
//
// Main thread only; file reads and writes are synchronous (both files are small).
class GenerationSettingsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(vorlane::GenerationSettings settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(std::vector<vorlane::GenerationSettingsPreset> presets READ presets NOTIFY presetsChanged)

public:
    // The application's store in the application-support folder, made and loaded on first use.
    static GenerationSettingsManager& shared();

    // Starts from the defaults and an empty list, then reads both files of `folder` if they exist.
    explicit GenerationSettingsManager(std::filesystem::path folder, QObject* parent = nullptr);

    const GenerationSettings& settings() const { return m_settings; }
    // Publishes the change; the file is written only by saveSettings().
    void setSettings(const GenerationSettings& settings);
    const std::vector<GenerationSettingsPreset>& presets() const { return m_presets; }   // file order

    void saveSettings();
    // Appends a snapshot of the current settings and writes the presets file.
    void savePreset(const std::string& name);
    // Makes the first preset with `id` the current settings and writes the settings file; an
    // unknown id changes and writes nothing.
    void loadPreset(const Uuid& id);
    // Removes every preset with `id` and writes the presets file, also when none was removed.
    void deletePreset(const Uuid& id);

    const std::filesystem::path& settingsFile() const { return m_settingsStore.path(); }
    const std::filesystem::path& presetsFile() const { return m_presetsStore.path(); }

signals:
    void settingsChanged();
    void presetsChanged();

private:
    void loadSettings();
    void loadPresets();
    void savePresets();

    JsonStoreFile m_settingsStore;
    JsonStoreFile m_presetsStore;
    GenerationSettings m_settings = GenerationSettings::defaults();
    std::vector<GenerationSettingsPreset> m_presets;
};

}  // namespace vorlane
