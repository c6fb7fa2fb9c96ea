#include "Project/Managers/PresetManager.h"

#include "Core/Json.h"
#include "Platform/Log.h"
#include "Platform/StandardFolders.h"
#include "Project/Managers/StoreFiles.h"

#include <algorithm>
#include <limits>
#include <set>

namespace vorlane {

Json toJson(const RenderSettingsPreset& preset) {
    return Json{{"id", preset.id.toString()},
                {"name", preset.name},
                {"settings", toJson(preset.settings)},
                {"createdAt", formatIsoDate(preset.createdAt)},
                {"sortOrder", preset.sortOrder}};
}

RenderSettingsPreset readRenderSettingsPreset(const JsonReader& in) {
    RenderSettingsPreset out;
    out.id = readUuid(in["id"]);
    out.name = in.string("name");
    const JsonReader settings = in["settings"];
    out.settings = readRenderSettings(settings);
    // Older presets carry no microphone mode; they were made when new projects cleaned the voice.
    if (!settings.optional("microphoneProcessing"))
        out.settings.microphoneProcessing = RenderSettings::newProject().microphoneProcessing;
    out.createdAt = readTimestamp(in["createdAt"]);
    out.sortOrder = in.optionalInteger<int64_t>("sortOrder").value_or(0);
    return out;
}

PresetManager& PresetManager::shared() {
    static PresetManager* const manager =
        new PresetManager(StandardFolders::applicationSupport() / "render_presets.json");
    return *manager;
}

PresetManager::PresetManager(std::filesystem::path presetsFile, QObject* parent)
    : QObject(parent), m_store(std::move(presetsFile)) {
    loadUserPresets();
}

void PresetManager::setActivePresetID(std::optional<Uuid> id) {
    if (id == m_activePresetID) return;
    m_activePresetID = id;
    emit activePresetIDChanged();
}

void PresetManager::loadUserPresets() {
    std::vector<RenderSettingsPreset> presets;
    try {
        auto stored = m_store.load([](const JsonReader& in) { return in.elements(readRenderSettingsPreset); });
        if (!stored) return;
        presets = std::move(*stored);
    } catch (const std::exception& error) {
        Log::project().error("Failed to load presets: %@", error);
        return;
    }
    std::stable_sort(presets.begin(), presets.end(),
                     [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
    m_userPresets = std::move(presets);
    std::set<int64_t> distinct;
    for (const auto& preset : m_userPresets) distinct.insert(preset.sortOrder);
    if (distinct.size() < m_userPresets.size()) {
        reassignSortOrders();
        saveUserPresets();
    }
    emit userPresetsChanged();
}

void PresetManager::saveUserPresets() {
    try {
        Json list = Json::array();
        for (const auto& preset : m_userPresets) list.push_back(toJson(preset));
        if (const auto kept = m_store.save(list)) Log::project().warning("Kept the unreadable presets file as %@", *kept);
    } catch (const std::exception& error) {
        Log::project().error("Failed to save presets: %@", error);
    }
}

void PresetManager::reassignSortOrders() {
    for (std::size_t i = 0; i < m_userPresets.size(); ++i) m_userPresets[i].sortOrder = static_cast<int64_t>(i);
}

void PresetManager::savePreset(const std::string& name, const RenderSettings& settings) {
    int64_t largest = -1;
    if (!m_userPresets.empty()) {
        largest = m_userPresets.front().sortOrder;
        for (const auto& preset : m_userPresets) largest = std::max(largest, preset.sortOrder);
    }
    if (largest == std::numeric_limits<int64_t>::max()) {
        // No larger number is left: renumber so the new preset can still sort last.
        reassignSortOrders();
        largest = static_cast<int64_t>(m_userPresets.size()) - 1;
    }
    RenderSettingsPreset preset{Uuid::random(), name, settings, currentTimestamp(), largest + 1};
    m_userPresets.push_back(preset);
    m_activePresetID = preset.id;
    saveUserPresets();
    emit userPresetsChanged();
    emit activePresetIDChanged();
}

void PresetManager::deletePreset(const Uuid& id) {
    const auto removed = std::erase_if(m_userPresets, [&](const auto& preset) { return preset.id == id; });
    const bool wasActive = m_activePresetID == id;
    if (wasActive) m_activePresetID.reset();
    saveUserPresets();
    if (removed > 0) emit userPresetsChanged();
    if (wasActive) emit activePresetIDChanged();
}

void PresetManager::renamePreset(const Uuid& id, const std::string& name) {
    auto found = std::find_if(m_userPresets.begin(), m_userPresets.end(), [&](const auto& p) { return p.id == id; });
    if (found == m_userPresets.end()) return;
    found->name = name;
    saveUserPresets();
    emit userPresetsChanged();
}

void PresetManager::updatePreset(const Uuid& id, const RenderSettings& settings) {
    auto found = std::find_if(m_userPresets.begin(), m_userPresets.end(), [&](const auto& p) { return p.id == id; });
    if (found == m_userPresets.end()) return;
    found->settings = settings;
    saveUserPresets();
    emit userPresetsChanged();
}

void PresetManager::movePresets(const std::vector<std::size_t>& fromOffsets, std::size_t toOffset) {
    const std::size_t count = m_userPresets.size();
    std::vector<bool> moving(count, false);
    for (std::size_t offset : fromOffsets)
        if (offset < count) moving[offset] = true;
    toOffset = std::min(toOffset, count);

    std::vector<RenderSettingsPreset> moved, kept;
    std::size_t insertAt = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i == toOffset) insertAt = kept.size();
        (moving[i] ? moved : kept).push_back(std::move(m_userPresets[i]));
    }
    if (toOffset == count) insertAt = kept.size();
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(insertAt), std::make_move_iterator(moved.begin()),
                std::make_move_iterator(moved.end()));
    m_userPresets = std::move(kept);
    reassignSortOrders();
    saveUserPresets();
    emit userPresetsChanged();
}

}  // namespace vorlane
