#include "ViewModels/Inspector/PresetPickerModel.h"

#include "ViewModels/Inspector/SettingsRules.h"

namespace vorlane {

PresetPickerModel::PresetPickerModel(PresetManager& store, ValueBinding<RenderSettings> settings, bool hasWebcam,
                                     std::function<void()> onChange, QObject* parent)
    : QObject(parent), m_store(store), m_settings(std::move(settings)), m_hasWebcam(hasWebcam),
      m_onChange(std::move(onChange)) {
    connect(&m_store, &PresetManager::userPresetsChanged, this, &PresetPickerModel::changed);
    connect(&m_store, &PresetManager::activePresetIDChanged, this, &PresetPickerModel::changed);
}

std::optional<std::size_t> PresetPickerModel::indexOf(const Uuid& id) const {
    const auto& list = presets();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return i;
    return std::nullopt;
}

bool PresetPickerModel::isModified() const {
    const auto& active = m_store.activePresetID();
    if (!active) return false;
    const auto index = indexOf(*active);
    if (!index) return false;
    return !(m_settings.get() == effectivePresetSettings(presets()[*index].settings, m_hasWebcam));
}

void PresetPickerModel::apply(const Uuid& id) {
    const auto index = indexOf(id);
    if (!index) return;
    const RenderSettings settings = effectivePresetSettings(presets()[*index].settings, m_hasWebcam);
    m_store.setActivePresetID(id);
    writeThrough(m_settings, settings);
    if (m_onChange) m_onChange();
}

bool PresetPickerModel::save(std::string_view name) {
    const std::string trimmed = trimmedPresetName(name);
    if (trimmed.empty()) return false;
    m_store.savePreset(trimmed, m_settings.get());
    return true;
}

void PresetPickerModel::update(const Uuid& id) { m_store.updatePreset(id, m_settings.get()); }

void PresetPickerModel::remove(const Uuid& id) { m_store.deletePreset(id); }

void PresetPickerModel::rename(const Uuid& id, std::string_view name) {
    const std::string trimmed = trimmedPresetName(name);
    if (!trimmed.empty()) m_store.renamePreset(id, trimmed);
}

bool PresetPickerModel::canMove(const Uuid& id, MoveDirection direction) const {
    const auto index = indexOf(id);
    if (!index) return false;
    return direction == MoveDirection::up ? *index > 0 : *index + 1 < presets().size();
}

void PresetPickerModel::move(const Uuid& id, MoveDirection direction) {
    if (!canMove(id, direction)) return;
    const std::size_t index = *indexOf(id);
    // The store moves before the preset at the target offset (its old positions).
    m_store.movePresets({index}, direction == MoveDirection::up ? index - 1 : index + 2);
}

}  // namespace vorlane
