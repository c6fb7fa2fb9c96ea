#pragma once

// The render presets picker's side of the preset store: the list and the active preset of the one
// store every picker shares, the settings being edited (the project's, or the export sheet's own
// copy) and what each button of the picker does with them. Only applying a preset writes the
// settings and calls `onChange`; every other action changes the list alone.
//
// Main thread.

#include "Project/Managers/PresetManager.h"
#include "ViewModels/Inspector/SegmentBindings.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

class PresetPickerModel : public QObject {
    Q_OBJECT

public:
    enum class MoveDirection { up, down };

    // `store` outlives the model.
    PresetPickerModel(PresetManager& store, ValueBinding<RenderSettings> settings, bool hasWebcam,
                      std::function<void()> onChange = {}, QObject* parent = nullptr);

    const std::vector<RenderSettingsPreset>& presets() const { return m_store.userPresets(); }
    bool isActive(const Uuid& id) const { return m_store.activePresetID() == id; }
    // An active preset whose effective settings differ from the current ones.
    bool isModified() const;

    // Makes the preset active, writes its effective settings, calls onChange.
    void apply(const Uuid& id);
    // Saves the current settings under the name trimmed of spaces and tabs; false (nothing saved)
    // when nothing is left of it.
    bool save(std::string_view name);
    // The preset takes the current settings as they are.
    void update(const Uuid& id);
    void remove(const Uuid& id);
    // Renames to the trimmed name; a blank name keeps the old one.
    void rename(const Uuid& id, std::string_view name);
    // One place up or down; nothing past either end.
    void move(const Uuid& id, MoveDirection direction);
    bool canMove(const Uuid& id, MoveDirection direction) const;

    PresetManager& store() const { return m_store; }

signals:
    // The list or the active preset changed.
    void changed();

private:
    std::optional<std::size_t> indexOf(const Uuid& id) const;

    PresetManager& m_store;
    ValueBinding<RenderSettings> m_settings;
    bool m_hasWebcam;
    std::function<void()> m_onChange;
};

}  // namespace vorlane
