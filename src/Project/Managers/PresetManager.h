#pragma once

// Render presets: user-named copies of a project's whole RenderSettings, kept in
// "render_presets.json" of the application-support folder and applied by the inspector's picker.

#include "Core/Json.h"
#include "Core/Timestamp.h"
#include "Core/Uuid.h"
#include "Project/Managers/StoreFiles.h"
#include "Project/RenderSettings.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

struct RenderSettingsPreset {
    Uuid id;
    std::string name;            // as the user typed it: not trimmed, may repeat
    RenderSettings settings;
    Timestamp createdAt{};
    int64_t sortOrder = 0;       // list position key: smaller first

    bool operator==(const RenderSettingsPreset&) const = default;
};

// {"createdAt", "id", "name", "settings", "sortOrder"}, all written. On reading "sortOrder" may be
// missing or null (0); a "settings" object without "microphoneProcessing" (or with null) takes the
// new-project mode (noise reduction), unlike a project's render settings, which read it as standard.
Json toJson(const RenderSettingsPreset& preset);
RenderSettingsPreset readRenderSettingsPreset(const JsonReader& in);

// The user's render presets, in memory and in one pretty-printed JSON file. Failures are never
// reported to callers: they are logged in the "project" category and the in-memory list stays.
// A file that cannot be read is renamed to "render_presets.json.unreadable" (or "…-2", …) before
// the next write replaces it, so its presets can still be recovered by hand.
//
// Main thread only; file reads and writes are synchronous (the file is small).
class PresetManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::vector<vorlane::RenderSettingsPreset> userPresets READ userPresets NOTIFY userPresetsChanged)
    Q_PROPERTY(std::optional<vorlane::Uuid> activePresetID READ activePresetID WRITE setActivePresetID NOTIFY
                   activePresetIDChanged)

public:
    // The application's store on "<application support>/render_presets.json", made and loaded on
    // first use; lives until exit.
    static PresetManager& shared();

    // Loads `presetsFile` (a missing file is an empty list; no file is made until a change).
    explicit PresetManager(std::filesystem::path presetsFile, QObject* parent = nullptr);

    // Sorted by sortOrder ascending, no value repeated.
    const std::vector<RenderSettingsPreset>& userPresets() const { return m_userPresets; }
    // The preset applied or saved last in this run; never stored.
    const std::optional<Uuid>& activePresetID() const { return m_activePresetID; }
    void setActivePresetID(std::optional<Uuid> id);

    // Appends a new preset numbered after every other one, marks it active, writes the file.
    void savePreset(const std::string& name, const RenderSettings& settings);
    // Removes every preset with `id` (the rest keep their numbers), clears the active mark if it
    // named it, and writes the file even when nothing was removed.
    void deletePreset(const Uuid& id);
    // Renames or replaces the settings of the first preset with `id`; an unknown id writes nothing.
    void renamePreset(const Uuid& id, const std::string& name);
    void updatePreset(const Uuid& id, const RenderSettings& settings);
    // Moves the presets at `fromOffsets` (positions before the move) to before the preset that was
    // at `toOffset` (the end when it equals the count), keeping their order, renumbers 0…n−1 and
    // writes the file. Offsets outside the list are ignored.
    void movePresets(const std::vector<std::size_t>& fromOffsets, std::size_t toOffset);

    const std::filesystem::path& presetsFile() const { return m_store.path(); }

signals:
    void userPresetsChanged();
    void activePresetIDChanged();

private:
    void loadUserPresets();
    void saveUserPresets();
    void reassignSortOrders();

    JsonStoreFile m_store;
    std::vector<RenderSettingsPreset> m_userPresets;
    std::optional<Uuid> m_activePresetID;
};

}  // namespace vorlane
