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

double ExportProgress::fraction() const {
    switch (m_phase) {
    case Phase::processingVoice:
        // The voice preparation reports 0…1; anything else (NaN included) is held to that range.
        return (std::isnan(m_voiceFraction) ? 0.0 : std::clamp(m_voiceFraction, 0.0, 1.0)) * 0.05;
    case Phase::processing:
        return m_total <= 0 ? 0.1 : static_cast<double>(m_frame) / static_cast<double>(m_total) * 0.8 + 0.1;
    case Phase::completed: return 1.0;
    case Phase::preparing: return 0.02;
    case Phase::loadingVideo: return 0.05;
    case Phase::loadingMouseData: return 0.08;
    case Phase::encoding: return 0.92;
    case Phase::finalizing: return 0.98;
    case Phase::failed:
    case Phase::idle:
    case Phase::cancelled: return 0;
    }
    return 0;
}

int ExportProgress::percentComplete() const {
    // Truncation toward zero; the clamp only keeps counts no run publishes (frame > total, negative
    // frames) from overflowing the conversion.
    return static_cast<int>(std::clamp(fraction() * 100.0, -1000.0, 1000.0));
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
