#pragma once

// The views the editor screen hosts but does not make itself: the preview area, the timeline, the
// inspector, the export sheet, the generator panel and the generation settings window. Each is made
// here and nowhere else, so that a view arriving later replaces its stand-in with one change. Until
// then a stand-in is a labelled panel at the size the screen gives the real view. Main thread.

#include <filesystem>
#include <functional>

class QWidget;

namespace vorlane {

class AppNotifications;
class EditorViewModel;
class GenerationSettingsManager;
class InspectorView;
class NavigationState;

namespace EditorHostedViews {

inline constexpr int kTimelineHeight = 204;   // px
inline constexpr int kInspectorWidth = 312;   // px; the inspector sets its own width

// The preview pane on the editor's preview engine (none: the editor was given no engine, a labelled
// stand-in), wired both ways: the pane shows the playhead, playback, speed, the camera window and the
// active region's boxes as the model publishes them, and hands every action to the model or the
// engine. A canvas drag pauses playback and switches `inspector` to the category it edits.
QWidget* previewArea(EditorViewModel& viewModel, InspectorView* inspector, QWidget* parent);
QWidget* timeline(EditorViewModel& viewModel, QWidget* parent);
InspectorView* inspector(EditorViewModel& viewModel, QWidget* parent);
// Shows the export sheet over `screen` for the editor's project, on its export engine; `completed`
// gets each finished file (the sheet stays until the presenter closes it), `dismissed` follows when
// the sheet closes.
void presentExportSheet(EditorViewModel& viewModel, QWidget* screen, std::function<void()> dismissed,
                        std::function<void(const std::filesystem::path&)> completed);
// The generator panel's content for the "Auto zoom" popover, on the store of generation settings.
QWidget* generatorPanel(EditorViewModel& viewModel, GenerationSettingsManager& settings, QWidget* parent);

}  // namespace EditorHostedViews

}  // namespace vorlane
