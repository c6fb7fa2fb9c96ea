#include "ViewModels/Export/ExportSheetViewModel.h"

#include "Core/Async/ProgressThrottle.h"
#include "Core/L10n.h"
#include "Platform/Log.h"
#include "Render/Export/ExportEngine.h"
#include "ViewModels/Inspector/SettingsRules.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace vorlane {

namespace {

constexpr std::string_view kBlankNameFallback = "Tessary export";
constexpr double kBytesPerMegabyte = 1'048'576;
constexpr double kLongGifSeconds = 30;
constexpr int kWideGifWidth = 960;      // pixels
constexpr double kLargeGifMegabytes = 50;
constexpr int kGifBytesPerWidthPixel = 40;   // a frame of the maximum width, whatever its real size

bool isCustomRate(const OutputFrameRate& rate) {
    if (rate.kind != OutputFrameRate::Kind::fixed) return false;
    for (const OutputFrameRate& listed : ExportSheetViewModel::frameRateChoices())
        if (listed == rate) return false;
    return true;
}

// A product of doubles as a signed 64-bit count, toward zero; 0 when it is not finite or does not fit.
int64_t wholeBytes(double value) {
    if (!std::isfinite(value) || std::abs(value) >= 9.2e18) return 0;
    return static_cast<int64_t>(value);
}

}  // namespace

const std::vector<OutputFrameRate>& ExportSheetViewModel::frameRateChoices() {
    static const std::vector<OutputFrameRate> choices{OutputFrameRate::original(),  OutputFrameRate::fixed(24),
                                                      OutputFrameRate::fixed(30),   OutputFrameRate::fixed(60),
                                                      OutputFrameRate::fixed(120), OutputFrameRate::fixed(240)};
    return choices;
}

const std::vector<int>& ExportSheetViewModel::gifMaxWidthChoices() {
    static const std::vector<int> widths{480, 640, 800, 960, 1280};
    return widths;
}

const std::vector<int>& ExportSheetViewModel::gifLoopChoices() {
    static const std::vector<int> loops{0, 1, 2, 3};
    return loops;
}

ExportSheetViewModel::ExportSheetViewModel(VorlaneProject project, ExportEngine& engine,
                                           std::shared_ptr<const RecordedTake> take, QObject* parent)
    : QObject(parent),
      m_project(std::move(project)),
      m_engine(engine),
      m_take(std::move(take)),
      m_settings(m_project.renderSettings) {
    deriveCustomState(true);
    // The engine hands on every report; the screen follows a change of phase at once and the
    // reports within a phase at most ~30 times a second.
    m_progressThrottle = std::make_unique<ProgressThrottle>(this, [this](double) {
        if (!m_progressPending) return;   // a change of phase showed it meanwhile
        m_progressPending = false;
        emit progressChanged();
    });
    m_engine.onProgressChanged = [this] { passOnProgress(); };
}

ExportSheetViewModel::~ExportSheetViewModel() { m_engine.onProgressChanged = nullptr; }

// ---- the settings form ------------------------------------------------------------------------------------

void ExportSheetViewModel::updateSettings(const std::function<void(RenderSettings&)>& edit) {
    RenderSettings changed = m_settings;
    edit(changed);
    if (changed == m_settings) return;
    m_settings = std::move(changed);
    emit settingsChanged();
}

void ExportSheetViewModel::replaceSettings(const RenderSettings& settings) {
    m_settings = settings;
    deriveCustomState(false);
    emit settingsChanged();
}

void ExportSheetViewModel::deriveCustomState(bool initial) {
    const OutputResolution& size = m_settings.outputResolution;
    m_isCustomResolution = size.kind == OutputResolution::Kind::custom;
    if (m_isCustomResolution) {
        m_customWidth = size.width;
        m_customHeight = size.height;
    } else if (initial) {
        m_customWidth = kDefaultCustomWidth;
        m_customHeight = kDefaultCustomHeight;
    }
    m_resolutionError.reset();
    const OutputFrameRate& rate = m_settings.outputFrameRate;
    m_isCustomFrameRate = isCustomRate(rate);
    if (m_isCustomFrameRate) m_customFPS = rate.framesPerSecond;
    else if (initial) m_customFPS = kDefaultCustomFPS;
    m_frameRateError.reset();
}

std::vector<CanvasAspect> ExportSheetViewModel::shapeChoices() const { return canvasAspectItems(m_settings.canvasAspect); }

std::optional<OutputResolution> ExportSheetViewModel::resolutionSelection() const {
    if (m_isCustomResolution) return std::nullopt;
    return m_settings.outputResolution;
}

void ExportSheetViewModel::selectResolution(std::optional<OutputResolution> choice) {
    if (!choice || choice->kind == OutputResolution::Kind::custom) {
        m_isCustomResolution = true;
        applyCustomResolution();
    } else {
        m_isCustomResolution = false;
        m_resolutionError.reset();
        m_settings.outputResolution = *choice;
    }
    emit settingsChanged();
}

void ExportSheetViewModel::setCustomWidth(int width) {
    m_customWidth = width;
    applyCustomResolution();
    emit settingsChanged();
}

void ExportSheetViewModel::setCustomHeight(int height) {
    m_customHeight = height;
    applyCustomResolution();
    emit settingsChanged();
}

void ExportSheetViewModel::applyCustomResolution() {
    m_resolutionError.reset();
    if (m_customWidth < kMinCustomSide) {
        m_resolutionError = L10n::format("export.validation.width_minimum", "Width must be at least %d", kMinCustomSide);
    } else if (m_customHeight < kMinCustomSide) {
        m_resolutionError = L10n::format("export.validation.height_minimum", "Height must be at least %d", kMinCustomSide);
    } else if (m_customWidth > kMaxCustomWidth) {
        m_resolutionError = L10n::format("export.validation.width_maximum", "Width cannot exceed %d", kMaxCustomWidth);
    } else if (m_customHeight > kMaxCustomHeight) {
        m_resolutionError =
            L10n::format("export.validation.height_maximum", "Height cannot exceed %d", kMaxCustomHeight);
    }
    if (m_resolutionError) return;
    // Every encoder here takes even sides only; the field keeps what was typed.
    const auto even = [](int side) { return side % 2 == 0 ? side : side + 1; };
    m_settings.outputResolution = OutputResolution::custom(even(m_customWidth), even(m_customHeight));
}

std::string ExportSheetViewModel::resolutionTitle(const OutputResolution& choice) const {
    const Size source = sourceSize();
    return m_settings.resolutionTitle(choice, source.width > 0 && source.height > 0 ? std::optional(source)
                                                                                     : std::nullopt);
}

std::optional<OutputFrameRate> ExportSheetViewModel::frameRateSelection() const {
    if (m_isCustomFrameRate) return std::nullopt;
    return m_settings.outputFrameRate;
}

void ExportSheetViewModel::selectFrameRate(std::optional<OutputFrameRate> choice) {
    if (!choice) {
        m_isCustomFrameRate = true;
        applyCustomFrameRate();
    } else {
        m_isCustomFrameRate = false;
        m_frameRateError.reset();
        m_settings.outputFrameRate = *choice;
    }
    emit settingsChanged();
}

void ExportSheetViewModel::setCustomFPS(int fps) {
    m_customFPS = fps;
    applyCustomFrameRate();
    emit settingsChanged();
}

void ExportSheetViewModel::applyCustomFrameRate() {
    m_frameRateError.reset();
    if (m_customFPS < kMinCustomFPS) {
        m_frameRateError =
            L10n::format("export.validation.frame_rate_minimum", "Frame rate must be at least %d", kMinCustomFPS);
    } else if (m_customFPS <= kMaxCustomFPS) {
        m_settings.outputFrameRate = OutputFrameRate::fixed(m_customFPS);
    } else {
        m_frameRateError =
            L10n::format("export.validation.frame_rate_maximum", "Frame rate cannot exceed %d", kMaxCustomFPS);
    }
}

void ExportSheetViewModel::setGifFrameRate(double framesPerSecond) {
    if (!std::isfinite(framesPerSecond)) return;
    const int rate = static_cast<int>(std::trunc(framesPerSecond));
    updateSettings([rate](RenderSettings& settings) { settings.gifSettings.frameRate = rate; });
}

Size ExportSheetViewModel::displayedOutputSize() const {
    Size size = m_settings.outputSize(sourceSize());
    if (m_settings.exportFormat == ExportFormat::gif) size = m_settings.gifSettings.effectiveSize(size);
    return size;
}

bool ExportSheetViewModel::enlargesRecording() const {
    return ::vorlane::enlargesRecording(m_settings, sourceSize(), displayedOutputSize());
}

int64_t ExportSheetViewModel::estimatedVideoFileSize() const {
    return estimatedVideoFileSize(m_settings, sourceSize(), m_project.timeline.outputDuration());
}

int64_t ExportSheetViewModel::gifEstimatedFileSize() const {
    return gifEstimatedFileSize(m_settings.gifSettings, m_project.timeline.outputDuration());
}

std::optional<std::string> ExportSheetViewModel::gifFileSizeWarning() const {
    return gifFileSizeWarning(m_settings.gifSettings, m_project.timeline.outputDuration());
}

bool ExportSheetViewModel::showsWideGamutHint() const {
    return m_settings.outputColorSpace == OutputColorSpace::displayP3 ||
           m_settings.outputColorSpace == OutputColorSpace::bt2020;
}

std::string ExportSheetViewModel::fileFilter() const {
    const std::string extension = fileExtension();
    std::string kind;
    if (extension == "gif") kind = L10n::string("GIF image", "GIF image");
    else if (extension == "mov") kind = L10n::string("QuickTime movie", "QuickTime movie");
    else kind = L10n::string("MPEG-4 movie", "MPEG-4 movie");
    return kind + " (*." + extension + ")";
}

// ---- the run ----------------------------------------------------------------------------------------------

std::string ExportSheetViewModel::statusText() const {
    if (m_isCancelling) return "Cancelling and cleaning up\u2026";
    return m_progress.statusText();
}

std::string ExportSheetViewModel::statusAccessibleText() const {
    return L10n::format("export.progress.accessibility.status", "Export status: %@", m_progress.statusText());
}

std::optional<std::string> ExportSheetViewModel::framesPerSecondLine() const {
    if (!m_statistics) return std::nullopt;
    return L10n::format("export.progress.processing_fps", "Processing: %.1f fps", framesPerSecond(*m_statistics));
}

std::optional<std::string> ExportSheetViewModel::remainingLine() const {
    if (!m_statistics) return std::nullopt;
    const std::optional<double> remaining = m_statistics->estimatedRemainingTime();
    if (!remaining) return std::nullopt;
    return L10n::format("export.progress.remaining", "Remaining: %@", formatDuration(*remaining));
}

void ExportSheetViewModel::startExport(const std::filesystem::path& chosen) {
    if (m_isExporting || chosen.empty()) return;
    m_outputURL = destinationWithExtension(chosen, m_settings);
    m_isExporting = true;
    m_isCancelling = false;
    m_completedFile.reset();
    m_progress = ExportProgress::preparing();
    m_statistics.reset();
    m_progressPending = false;
    const uint64_t run = ++m_run;
    emit stateChanged();
    emit progressChanged();

    VorlaneProject copy = m_project;
    copy.renderSettings = m_settings;
    QPointer<ExportSheetViewModel> self(this);
    auto finished = [self, run](ExportEngine::Result result) {
        if (!self || self->m_run != run) return;
        self->finishRun(result.destination(), RunState::ended(result.outcome, result.error));
    };
    try {
        if (copy.renderSettings.exportFormat == ExportFormat::gif)
            m_engine.exportGIF(std::move(copy), *m_outputURL, std::move(finished), m_take);
        else
            m_engine.exportVideo(std::move(copy), *m_outputURL, std::move(finished), m_take);
    } catch (...) {
        // Refused before it started (another export runs): reported like any failed run.
        finishRun(std::nullopt, RunState::ended(std::current_exception()));
    }
}

void ExportSheetViewModel::finishRun(std::optional<std::filesystem::path> destination, const RunState& end) {
    ++m_run;
    if (destination) {
        m_completedFile = std::move(destination);
        m_progress = ExportProgress::completed(*m_completedFile);
        m_progressPending = false;
        emit progressChanged();
        emit stateChanged();
        const std::filesystem::path file = *m_completedFile;
        if (onComplete) onComplete(file);
        return;
    }
    m_isExporting = false;
    m_isCancelling = false;
    if (end.isFailed()) {
        Log::exporting().error("Export error: %@", end.message);
        fail(end.message);
        return;
    }
    // Cancelled (from this sheet's button or anyone else's request): the form comes back without an
    // alert, and the status says so.
    Log::exporting().info("Export cancelled");
    m_progress = ExportProgress::cancelled();
    m_statistics.reset();
    m_progressPending = false;
    emit progressChanged();
    emit stateChanged();
}

void ExportSheetViewModel::fail(const std::string& description) {
    m_errorMessage = L10n::format("export.error.failed", "Export failed: %@", description);
    m_showErrorAlert = true;
    emit stateChanged();
}

void ExportSheetViewModel::cancel() {
    if (!m_isExporting) {
        if (onDismiss) onDismiss();
        return;
    }
    // A finished file is never reported as cancelled.
    if (m_isCancelling || m_completedFile) return;
    m_isCancelling = true;
    emit stateChanged();
    m_engine.cancel();
}

void ExportSheetViewModel::done() {
    if (!m_completedFile) return;
    const std::filesystem::path file = *m_completedFile;
    if (onComplete) onComplete(file);
    if (onDismiss) onDismiss();
}

void ExportSheetViewModel::dismissErrorAlert() {
    if (!m_showErrorAlert) return;
    m_showErrorAlert = false;
    emit stateChanged();
}

void ExportSheetViewModel::passOnProgress() {
    // Only a run of this sheet shows; its end is taken from the run's result.
    if (!m_isExporting || m_completedFile) return;
    const ExportProgress& progress = m_engine.progress();
    if (progress.phase() != m_progress.phase()) {
        receiveProgress(progress, m_engine.statistics());
        // Counted as a delivery (one with nothing left to show): the reports after it wait their turn.
        m_progressThrottle->report(0);
        return;
    }
    m_progress = progress;
    m_statistics = m_engine.statistics();
    m_progressPending = true;
    m_progressThrottle->report(0);
}

void ExportSheetViewModel::receiveProgress(const ExportProgress& progress,
                                           const std::optional<ExportStatistics>& statistics) {
    m_progress = progress;
    m_statistics = statistics;
    m_progressPending = false;
    emit progressChanged();
}

// ---- rules ------------------------------------------------------------------------------------------------

std::string ExportSheetViewModel::fileExtension(const RenderSettings& settings) {
    if (settings.exportFormat == ExportFormat::gif) return "gif";
    if (settings.codec == VideoCodec::proRes422 || settings.codec == VideoCodec::proRes4444) return "mov";
    return "mp4";
}

std::string ExportSheetViewModel::proposedFileName(std::string_view projectName, const RenderSettings& settings) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!projectName.empty() && blank(static_cast<unsigned char>(projectName.front()))) projectName.remove_prefix(1);
    while (!projectName.empty() && blank(static_cast<unsigned char>(projectName.back()))) projectName.remove_suffix(1);
    std::string base(projectName);
    std::replace(base.begin(), base.end(), '/', '-');
    std::replace(base.begin(), base.end(), ':', '-');
    if (base.empty()) base = kBlankNameFallback;
    return base + "." + fileExtension(settings);
}

std::filesystem::path ExportSheetViewModel::destinationWithExtension(const std::filesystem::path& chosen,
                                                                     const RenderSettings& settings) {
    const std::string wanted = "." + fileExtension(settings);
    std::string extension = chosen.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == wanted) return chosen;
    std::filesystem::path appended = chosen;
    appended += wanted;
    return appended;
}

double ExportSheetViewModel::progressFraction(const ExportProgress& progress) { return progress.fraction(); }

std::string ExportSheetViewModel::formatDuration(double seconds) {
    if (!std::isfinite(seconds)) return "0s";
    const auto whole = static_cast<int64_t>(std::trunc(std::clamp(seconds, -1e15, 1e15)));
    if (whole < 60) return std::to_string(whole) + "s";
    return std::to_string(whole / 60) + "m " + std::to_string(whole % 60) + "s";
}

double ExportSheetViewModel::framesPerSecond(const ExportStatistics& statistics) {
    const double elapsed = std::chrono::duration<double>(statistics.currentTime - statistics.startTime).count();
    return elapsed > 0 ? static_cast<double>(statistics.processedFrames) / elapsed : 0.0;
}

int ExportSheetViewModel::qualityFactor(ExportQuality quality) {
    switch (quality) {
    case ExportQuality::low: return 2;
    case ExportQuality::medium: return 4;
    case ExportQuality::high: return 8;
    case ExportQuality::original: return 12;
    }
    return 8;
}

int64_t ExportSheetViewModel::estimatedVideoFileSize(const RenderSettings& settings, Size sourceSize,
                                                     double outputDuration) {
    const Size size = settings.outputSize(sourceSize);
    const int64_t bitRate = wholeBytes(size.height * size.width * qualityFactor(settings.quality));
    return wholeBytes(outputDuration * static_cast<double>(bitRate) * 0.125);
}

int64_t ExportSheetViewModel::gifEstimatedFileSize(const GIFSettings& settings, double outputDuration) {
    const int64_t frames = wholeBytes(settings.frameRate * outputDuration);
    return wholeBytes(static_cast<double>(frames) * settings.maxWidth * kGifBytesPerWidthPixel);
}

std::optional<std::string> ExportSheetViewModel::gifFileSizeWarning(const GIFSettings& settings,
                                                                     double outputDuration) {
    const double megabytes = static_cast<double>(gifEstimatedFileSize(settings, outputDuration)) / kBytesPerMegabyte;
    if (outputDuration > kLongGifSeconds)
        return L10n::format("export.warning.duration",
                            "Recording exceeds 30s. GIF files for long recordings will be very large (%.0f MB "
                            "estimated).",
                            megabytes);
    if (settings.maxWidth > kWideGifWidth)
        return L10n::format("export.warning.max_width",
                            "High resolution GIFs produce very large files (%.0f MB estimated). Consider reducing "
                            "max width.",
                            megabytes);
    if (megabytes > kLargeGifMegabytes)
        return L10n::string("export.warning.file_size",
                            "Estimated file size exceeds 50 MB. Consider reducing frame rate, max width, or "
                            "trimming the recording.");
    return std::nullopt;
}

std::string ExportSheetViewModel::formattedFileSize(int64_t bytes) {
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat).toStdString();
}

}  // namespace vorlane
