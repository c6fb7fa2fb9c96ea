#include "Render/Export/ExportProgress.h"

#include "Core/L10n.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

ExportProgress ExportProgress::processingVoice(double fraction) {
    ExportProgress p(Phase::processingVoice);
    p.m_voiceFraction = fraction;
    return p;
}

ExportProgress ExportProgress::processing(int64_t frame, int64_t total) {
    ExportProgress p(Phase::processing);
    p.m_frame = frame;
    p.m_total = total;
    return p;
}

ExportProgress ExportProgress::completed(std::filesystem::path destination) {
    ExportProgress p(Phase::completed);
    p.m_destination = std::move(destination);
    return p;
}

ExportProgress ExportProgress::failed(std::string message) {
    ExportProgress p(Phase::failed);
    p.m_message = std::move(message);
    return p;
}

int ExportProgress::percentComplete() const {
    double fraction = 0;
    switch (m_phase) {
    case Phase::processingVoice:
        // The voice preparation reports 0…1; anything else (NaN included) is held to that range.
        fraction = (std::isnan(m_voiceFraction) ? 0.0 : std::clamp(m_voiceFraction, 0.0, 1.0)) * 0.05;
        break;
    case Phase::processing:
        fraction = m_total <= 0 ? 0.1
                                : static_cast<double>(m_frame) / static_cast<double>(m_total) * 0.8 + 0.1;
        break;
    case Phase::completed: fraction = 1.0; break;
    case Phase::preparing: fraction = 0.02; break;
    case Phase::loadingVideo: fraction = 0.05; break;
    case Phase::loadingMouseData: fraction = 0.08; break;
    case Phase::encoding: fraction = 0.92; break;
    case Phase::finalizing: fraction = 0.98; break;
    case Phase::failed:
    case Phase::idle:
    case Phase::cancelled: fraction = 0; break;
    }
    // Truncation toward zero; the clamp only keeps counts no run publishes (frame > total, negative
    // frames) from overflowing the conversion.
    return static_cast<int>(std::clamp(fraction * 100.0, -1000.0, 1000.0));
}

std::string ExportProgress::statusText() const {
    switch (m_phase) {
    case Phase::processingVoice: return L10n::string("export.progress.processing_voice", "Cleaning up voice...");
    case Phase::processing:
        return L10n::format("export.progress.processing", "Processing frames... (%d/%d)", m_frame, m_total);
    case Phase::completed: return L10n::string("export.progress.completed", "Completed");
    case Phase::failed: return L10n::format("export.progress.failed", "Failed: %@", m_message);
    case Phase::idle: return L10n::string("export.progress.idle", "Idle");
    case Phase::preparing: return L10n::string("export.progress.preparing", "Preparing...");
    case Phase::loadingVideo: return L10n::string("export.progress.loading_video", "Loading video...");
    case Phase::loadingMouseData: return L10n::string("export.progress.loading_mouse_data", "Loading mouse data...");
    case Phase::encoding: return L10n::string("export.progress.encoding", "Encoding...");
    case Phase::finalizing: return L10n::string("export.progress.finalizing", "Finalizing...");
    case Phase::cancelled: return L10n::string("export.progress.cancelled", "Cancelled");
    }
    return {};
}

std::optional<double> ExportStatistics::estimatedRemainingTime() const {
    if (processedFrames <= 0) return std::nullopt;
    const double elapsed = std::chrono::duration<double>(currentTime - startTime).count();
    if (!(elapsed > 0)) return std::nullopt;
    const double rate = static_cast<double>(processedFrames) / elapsed;
    if (!(rate > 0)) return std::nullopt;
    return static_cast<double>(totalFrames - processedFrames) / rate;
}

}  // namespace vorlane
