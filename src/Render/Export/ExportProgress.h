#pragma once

// What an export run reports while it works: the phase with its payload, and the frame counts and
// times from which the export sheet shows the rate and the time left. Plain values, copied when the
// engine publishes them on the main thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vorlane {

class ExportProgress {
public:
    enum class Phase {
        processingVoice,    // the microphone is cleaned up before frames are rendered
        processing,         // frames rendered and written so far of the total
        completed,          // the run finished; the destination is the final file
        failed,             // the run failed; the message is the error's user description
        idle,               // no run has published anything yet
        preparing,          // a run was accepted and its destination is being validated
        loadingVideo,
        loadingMouseData,
        encoding,           // kept in the vocabulary; no run publishes it
        finalizing,         // every frame is written and the file is being finished
        cancelled,
    };

    ExportProgress() = default;   // idle

    static ExportProgress processingVoice(double fraction);
    static ExportProgress processing(int64_t frame, int64_t total);
    static ExportProgress completed(std::filesystem::path destination);
    static ExportProgress failed(std::string message);
    static ExportProgress idle() { return ExportProgress(); }
    static ExportProgress preparing() { return ExportProgress(Phase::preparing); }
    static ExportProgress loadingVideo() { return ExportProgress(Phase::loadingVideo); }
    static ExportProgress loadingMouseData() { return ExportProgress(Phase::loadingMouseData); }
    static ExportProgress encoding() { return ExportProgress(Phase::encoding); }
    static ExportProgress finalizing() { return ExportProgress(Phase::finalizing); }
    static ExportProgress cancelled() { return ExportProgress(Phase::cancelled); }

    Phase phase() const { return m_phase; }
    double voiceFraction() const { return m_voiceFraction; }                    // processingVoice
    int64_t frame() const { return m_frame; }                                  // processing
    int64_t totalFrames() const { return m_total; }                            // processing
    const std::filesystem::path& destination() const { return m_destination; }  // completed
    const std::string& message() const { return m_message; }                    // failed

    // How far the run has come, 0…1, as the export sheet's ring shows it: the voice takes 0–0.05,
    // the frames 0.1–0.9, only completion 1; an ended run that made no file (failed, cancelled) and
    // idle are 0. The one table of the phases' shares.
    double fraction() const;
    // fraction() in whole percent, truncated: the percentage beside the ring.
    int percentComplete() const;
    // The localized status line, in the in-app language resolved when asked. Thread-safe.
    std::string statusText() const;

    // Same phase and equal payloads; fields a phase doesn't use stay at their defaults.
    bool operator==(const ExportProgress&) const = default;

private:
    explicit ExportProgress(Phase phase) : m_phase(phase) {}

    Phase m_phase = Phase::idle;
    double m_voiceFraction = 0;
    int64_t m_frame = 0;
    int64_t m_total = 0;
    std::filesystem::path m_destination;
    std::string m_message;
};

// One published snapshot of a run's frame counts; a new record is made for every update.
struct ExportStatistics {
    int64_t totalFrames = 0;
    int64_t processedFrames = 0;
    std::chrono::system_clock::time_point startTime;     // taken when the run was accepted
    std::chrono::system_clock::time_point currentTime;   // when this record was made

    // Seconds left at the rate so far; nullopt before the first frame or when no time has passed.
    std::optional<double> estimatedRemainingTime() const;

    bool operator==(const ExportStatistics&) const = default;
};

}  // namespace vorlane
