#include "ViewModels/Settings/GeneratorPanelModel.h"

#include "Core/L10n.h"
#include "Project/Managers/GenerationSettingsManager.h"
#include "Timeline/Timeline.h"
#include "ViewModels/EditorViewModel.h"

#include <algorithm>
#include <cctype>

namespace vorlane {

namespace {

std::vector<GeneratorPanelModel::Option> makeOptions() {
    return {
        {TrackType::transform, L10n::string("generator.option.smart_zoom.title", "Smart Zoom"),
         L10n::string("generator.option.smart_zoom.description", "Auto-focus and zoom on activity"), "sparkle.magnifyingglass"},
        {TrackType::cursor, L10n::string("generator.option.cursor_style.title", "Cursor Style"),
         L10n::string("generator.option.cursor_style.description", "Cursor movement based on clicks"), "cursorarrow.motionlines"},
        {TrackType::keystroke, L10n::string("generator.option.keystroke.title", "Keystroke"),
         L10n::string("generator.option.keystroke.description", "Keyboard shortcut overlays"), "keyboard"},
    };
}

std::set<TrackType> allTypes() { return {TrackType::transform, TrackType::cursor, TrackType::keystroke}; }

size_t segmentCount(const Timeline& timeline, TrackType type) {
    switch (type) {
    case TrackType::transform: return timeline.cameraTrack() ? timeline.cameraTrack()->segments.size() : 0;
    case TrackType::cursor: return timeline.cursorTrackV2() ? timeline.cursorTrackV2()->segments.size() : 0;
    case TrackType::keystroke: return timeline.keystrokeTrackV2() ? timeline.keystrokeTrackV2()->segments.size() : 0;
    default: return 0;
    }
}

// Lower case as the option names are written (letters of other scripts stay as they are).
std::string lowerCased(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

GeneratorPanelModel::GeneratorPanelModel(Editor editor, GenerationSettingsManager& manager, QObject* parent)
    : QObject(parent), m_editor(std::move(editor)), m_manager(&manager), m_options(makeOptions()), m_selected(allTypes()) {
    connect(m_manager, &GenerationSettingsManager::settingsChanged, this, &GeneratorPanelModel::changed);
}

GeneratorPanelModel::GeneratorPanelModel(EditorViewModel& editor, GenerationSettingsManager& manager, QObject* parent)
    : GeneratorPanelModel(
          Editor{[model = QPointer<EditorViewModel>(&editor)](const std::set<TrackType>& types,
                                                               std::function<void(GenerationOutcome)> done) {
                     if (model) model->generateTracks(types, std::move(done));
                 },
                 [&editor]() -> const Timeline& { return editor.timeline(); },
                 [&editor] { return editor.errorText(); }},
          manager, parent) {}

void GeneratorPanelModel::setSelected(TrackType type, bool selected) {
    if (m_generating || selected == isSelected(type)) return;
    if (selected) {
        m_selected.insert(type);
    } else {
        m_selected.erase(type);
    }
    emit changed();
}

std::string GeneratorPanelModel::buttonLabel() const {
    if (m_generating) return L10n::string("generator.button.generating", "Generating...");
    if (m_selected.size() == m_options.size())
        return L10n::string("generator.button.generate_all", "Generate All Segments");
    return L10n::format("generator.button.generate_selected", "Generate Selected (%d)", static_cast<int64_t>(m_selected.size()));
}

std::string GeneratorPanelModel::failurePrefix() { return L10n::string("generator.result.failed_prefix", "Failed:"); }

GenerationMode GeneratorPanelModel::mode() const {
    return m_manager ? m_manager->settings().mode : GenerationSettings::defaults().mode;
}

void GeneratorPanelModel::setMode(GenerationMode mode) {
    if (!m_manager || mode == m_manager->settings().mode) return;
    GenerationSettings settings = m_manager->settings();
    settings.mode = mode;
    m_manager->setSettings(settings);
    m_manager->saveSettings();
}

void GeneratorPanelModel::generate() {
    if (!canGenerate() || !m_editor.runGeneration) return;
    m_generating = true;
    m_result.reset();
    m_resultIsFailure = false;
    emit changed();
    // The editor may finish at once (a refused run) or long after this panel is gone.
    m_editor.runGeneration(m_selected, [self = QPointer<GeneratorPanelModel>(this)](GenerationOutcome outcome) {
        if (self) self->finish(outcome);
    });
}

void GeneratorPanelModel::reset() {
    if (m_generating) return;
    m_selected = allTypes();
    m_result.reset();
    m_resultIsFailure = false;
    emit changed();
}

void GeneratorPanelModel::finish(GenerationOutcome outcome) {
    m_generating = false;
    switch (outcome) {
    case GenerationOutcome::completed: {
        const Timeline& timeline = m_editor.timeline();
        std::string line;
        for (const Option& option : m_options) {
            if (!m_selected.contains(option.type)) continue;
            if (!line.empty()) line += ", ";
            line += L10n::format("generator.result.item", "%d %@", static_cast<int64_t>(segmentCount(timeline, option.type)),
                                 lowerCased(option.name));
        }
        m_result = line;
        m_resultIsFailure = false;
        break;
    }
    case GenerationOutcome::failed: {
        const std::optional<std::string> error = m_editor.errorMessage ? m_editor.errorMessage() : std::nullopt;
        setFailure(error.value_or(L10n::string("generator.result.unknown_failure", "Failed to generate segments")));
        break;
    }
    case GenerationOutcome::skipped:
        setFailure(L10n::string("generator.result.no_pointer_data", "nothing generated: the recording has no pointer data"));
        break;
    case GenerationOutcome::refused:
        setFailure(L10n::string("generator.result.already_running", "nothing generated: another generation is already running"));
        break;
    case GenerationOutcome::cancelled:
        // Stopped on purpose: not a failure, and nothing to report.
        m_result.reset();
        m_resultIsFailure = false;
        break;
    }
    emit changed();
}

void GeneratorPanelModel::setFailure(const std::string& reason) {
    m_result = failurePrefix() + " " + reason;
    m_resultIsFailure = true;
}

}  // namespace vorlane
