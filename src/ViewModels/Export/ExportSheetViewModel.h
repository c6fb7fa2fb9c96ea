#pragma once

// The export sheet's state: its own copy of the project's render settings with the custom size and
// frame-rate entries and their validation, the size line and estimates the form shows, and one
// export run on the editor's engine with its progress, its outcome and its alert. The
// settings chosen here go into the exported copy only; the project is never written.
//
// Main thread. The engine outlives this object; while it exists it receives the engine's progress.

#include "Core/Geometry.h"
#include "Models/RecordedTake.h"
#include "Project/RenderSettings.h"
#include "Project/VorlaneProject.h"
#include "Render/Export/ExportProgress.h"
#include "ViewModels/RunState.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

class ExportEngine;
class ProgressThrottle;

class ExportSheetViewModel : public QObject {
    Q_OBJECT

public:
    // The "Custom" rows' limits.
    static constexpr int kMinCustomSide = 2;
    static constexpr int kMaxCustomWidth = 7680;
    static constexpr int kMaxCustomHeight = 4320;
    static constexpr int kMinCustomFPS = 1;
    static constexpr int kMaxCustomFPS = 240;
    // Prepared in the custom entries when the project has no custom size or rate of its own.
    static constexpr int kDefaultCustomWidth = 1920;
    static constexpr int kDefaultCustomHeight = 1080;
    static constexpr int kDefaultCustomFPS = 60;

    // The pickers' rows, in display order (the "Custom" rows come after them).
    static const std::vector<OutputFrameRate>& frameRateChoices();
    static const std::vector<int>& gifMaxWidthChoices();   // pixels
    static const std::vector<int>& gifLoopChoices();       // 0 loops without end

    // `take` is the open project's recorded input, handed to every run.
    ExportSheetViewModel(VorlaneProject project, ExportEngine& engine, std::shared_ptr<const RecordedTake> take,
                         QObject* parent = nullptr);
    ~ExportSheetViewModel() override;

    // The presenter's: `onComplete` gets the finished file (the editor logs it and closes the
    // sheet); `onDismiss` closes the sheet.
    std::function<void(const std::filesystem::path&)> onComplete;
    std::function<void()> onDismiss;

    const VorlaneProject& project() const { return m_project; }
    Size sourceSize() const { return m_project.media.pixelSize; }
    bool hasWebcam() const { return m_project.media.webcamURL.has_value(); }

    // ---- the settings form --------------------------------------------------------------------------
    const RenderSettings& renderSettings() const { return m_settings; }
    // Edits that touch only plain fields (shape, format, codec, quality, colour space, GIF fields).
    void updateSettings(const std::function<void(RenderSettings&)>& edit);
    // A whole new value (a render preset applied): the custom size and frame-rate state is derived
    // again from it, so that the pickers show what will be exported.
    void replaceSettings(const RenderSettings& settings);

    // The canvas shapes offered: the source shape only while it is the current one.
    std::vector<CanvasAspect> shapeChoices() const;

    bool isCustomResolution() const { return m_isCustomResolution; }
    int customWidth() const { return m_customWidth; }
    int customHeight() const { return m_customHeight; }
    const std::optional<std::string>& resolutionValidationError() const { return m_resolutionError; }
    // The Output Size picker: none while it stands on "Custom".
    std::optional<OutputResolution> resolutionSelection() const;
    // A preset, or none for the "Custom" row (which applies the typed size at once).
    void selectResolution(std::optional<OutputResolution> choice);
    void setCustomWidth(int width);
    void setCustomHeight(int height);
    // The row label of a size preset: its name and, for a known source size, " · W × H".
    std::string resolutionTitle(const OutputResolution& choice) const;

    bool isCustomFrameRate() const { return m_isCustomFrameRate; }
    int customFPS() const { return m_customFPS; }
    const std::optional<std::string>& frameRateValidationError() const { return m_frameRateError; }
    std::optional<OutputFrameRate> frameRateSelection() const;
    void selectFrameRate(std::optional<OutputFrameRate> choice);
    void setCustomFPS(int fps);

    // The slider's value, stored toward zero.
    void setGifFrameRate(double framesPerSecond);

    bool hasValidationError() const { return m_resolutionError || m_frameRateError; }

    // The frame size the size line shows (the GIF size after its width limit for a GIF), and
    // whether the recording's content is drawn larger than it was recorded.
    Size displayedOutputSize() const;
    bool enlargesRecording() const;
    // Bytes of the estimate shown with the quality (video) or in the GIF section.
    int64_t estimatedVideoFileSize() const;
    int64_t gifEstimatedFileSize() const;
    std::optional<std::string> gifFileSizeWarning() const;
    // The wide-gamut hint is shown for Display P3 and BT.2020.
    bool showsWideGamutHint() const;

    // ---- the destination ---------------------------------------------------------------------------
    // "gif", "mov" (ProRes) or "mp4".
    std::string fileExtension() const { return fileExtension(m_settings); }
    // The save dialog's one filter, e.g. "MPEG-4 movie (*.mp4)".
    std::string fileFilter() const;
    std::string proposedFileName() const { return proposedFileName(m_project.name, m_settings); }

    // ---- the run -------------------------------------------------------------------------------------
    bool isExporting() const { return m_isExporting; }
    bool isCancelling() const { return m_isCancelling; }
    // The run returned a file: the ring is full, Done is offered, Cancel is not.
    bool isCompleted() const { return m_completedFile.has_value(); }
    const std::optional<std::filesystem::path>& completedFile() const { return m_completedFile; }
    const std::optional<std::filesystem::path>& outputURL() const { return m_outputURL; }
    // The engine's progress and statistics as last reported. progressChanged follows each change of
    // phase at once and the reports within a phase at most ~30 times a second.
    const ExportProgress& progress() const { return m_progress; }
    const std::optional<ExportStatistics>& statistics() const { return m_statistics; }
    double progressFraction() const { return progressFraction(m_progress); }
    // Shows a progress and statistics of the engine (as the engine hands each on; views and their
    // tests may show one directly).
    void receiveProgress(const ExportProgress& progress, const std::optional<ExportStatistics>& statistics);
    // The status line: "Cancelling and cleaning up…" while cancelling, else the engine's status.
    std::string statusText() const;
    // "Export status: %@" with the engine's status, also while cancelling.
    std::string statusAccessibleText() const;
    // "Processing: %.1f fps" and "Remaining: %@" while statistics are present (the second only
    // with an estimate).
    std::optional<std::string> framesPerSecondLine() const;
    std::optional<std::string> remainingLine() const;

    // Starts a run into `chosen` (the format's extension appended when it lacks it) with the
    // project and these settings. Nothing while a run of this sheet goes on.
    void startExport(const std::filesystem::path& chosen);
    // The footer's Cancel: during a run, asks the engine to stop; otherwise dismisses.
    void cancel();
    // The footer's Done after completion: the file to the presenter again, then dismissed.
    void done();
    // Escape and the window's close: refused while a run goes on (a finished run's sheet may go).
    bool canDismiss() const { return !m_isExporting || isCompleted(); }

    bool showsErrorAlert() const { return m_showErrorAlert; }
    const std::string& exportErrorMessage() const { return m_errorMessage; }
    void dismissErrorAlert();

    // ---- rules, for the view and the tests ------------------------------------------------------------
    static std::string fileExtension(const RenderSettings& settings);
    // The project's name trimmed, "/" and ":" turned into "-", "Tessary export" when blank, and
    // the extension.
    static std::string proposedFileName(std::string_view projectName, const RenderSettings& settings);
    // `chosen`, with "." and the extension appended unless it already ends in it (any letter case).
    static std::filesystem::path destinationWithExtension(const std::filesystem::path& chosen,
                                                          const RenderSettings& settings);
    static double progressFraction(const ExportProgress& progress);
    // 42 → "42s", 125.4 → "2m 5s".
    static std::string formatDuration(double seconds);
    // Frames a second so far; 0 when no time has passed.
    static double framesPerSecond(const ExportStatistics& statistics);
    // Bits a second per output pixel of the quality: 2, 4, 8, 12.
    static int qualityFactor(ExportQuality quality);
    static int64_t estimatedVideoFileSize(const RenderSettings& settings, Size sourceSize, double outputDuration);
    static int64_t gifEstimatedFileSize(const GIFSettings& settings, double outputDuration);
    static std::optional<std::string> gifFileSizeWarning(const GIFSettings& settings, double outputDuration);
    // The byte count as the form shows it, in SI units ("7.7 MB").
    static std::string formattedFileSize(int64_t bytes);

signals:
    // The render settings or the form state changed.
    void settingsChanged();
    // A run started, is cancelling, completed or ended; the alert opened or closed.
    void stateChanged();
    // New progress or statistics were passed on.
    void progressChanged();

private:
    void applyCustomResolution();
    void applyCustomFrameRate();
    void deriveCustomState(bool initial);
    void passOnProgress();
    // `destination`: the file a run made; `end`: how the run ended (idle for a file).
    void finishRun(std::optional<std::filesystem::path> destination, const RunState& end);
    void fail(const std::string& description);

    VorlaneProject m_project;
    ExportEngine& m_engine;
    std::shared_ptr<const RecordedTake> m_take;
    RenderSettings m_settings;

    bool m_isCustomResolution = false;
    int m_customWidth = kDefaultCustomWidth;
    int m_customHeight = kDefaultCustomHeight;
    std::optional<std::string> m_resolutionError;
    bool m_isCustomFrameRate = false;
    int m_customFPS = kDefaultCustomFPS;
    std::optional<std::string> m_frameRateError;

    std::optional<std::filesystem::path> m_outputURL;
    bool m_isExporting = false;
    bool m_isCancelling = false;
    uint64_t m_run = 0;   // the run whose end is awaited; an older run's end is ignored
    std::optional<std::filesystem::path> m_completedFile;
    ExportProgress m_progress;
    std::optional<ExportStatistics> m_statistics;
    // Thins the engine's reports within a phase to what the screen can follow.
    std::unique_ptr<ProgressThrottle> m_progressThrottle;
    bool m_progressPending = false;   // a report not yet passed on by progressChanged
    bool m_showErrorAlert = false;
    std::string m_errorMessage;
};

}  // namespace vorlane
