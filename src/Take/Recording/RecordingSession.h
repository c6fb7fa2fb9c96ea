#pragma once

#include "Core/Uuid.h"
#include "Models/CaptureTarget.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <variant>

namespace vorlane {

// The bookkeeping of one take: who it is, when it began, what it records, where its screen video
// goes, and how far it has got. The recording coordinator makes one per take and moves it through
// its states; every other file of the take is named from the screen video's path.
class RecordingSession {
public:
    struct Idle {};
    struct Preparing {};
    struct Recording {};
    struct Paused {};
    struct Stopping {};
    struct Completed {
        std::filesystem::path url;
    };
    struct Failed {
        std::string message;
    };
    // Any state may follow any other; the coordinator keeps the order.
    struct RecordingState {
        std::variant<Idle, Preparing, Recording, Paused, Stopping, Completed, Failed> value;
        // "idle", "completed(/path)", "failed(\"message\")".
        std::string text() const;
        friend bool operator==(const RecordingState& a, const RecordingState& b);
    };

    // Creates the recordings folder (0700) when it is missing; a folder that cannot be made is
    // logged and the path is still given.
    explicit RecordingSession(CaptureTarget target);

    const Uuid id;
    const std::chrono::system_clock::time_point startDate;
    const CaptureTarget target;
    const std::filesystem::path outputURL;

    RecordingState state() const;
    double duration() const;
    int64_t frameCount() const;
    void transition(RecordingState newState);
    void setDuration(double seconds);
    int64_t addFrame();   // returns the new count

    // The take's other files: the screen video's path with ".mov" replaced by "mic.m4a",
    // "camera.mov" or "system.m4a".
    static std::filesystem::path siblingFile(const std::filesystem::path& screenVideo, const std::string& extension);
    // "Recording_2026-12-16_09-18-16_1A2B3C4D.mov": the local time in a fixed POSIX form, then the
    // first 8 characters of the id.
    static std::string fileName(std::chrono::system_clock::time_point localTime, const Uuid& id);
    // The recordings folder: the user's videos folder's "quillmere".
    static std::filesystem::path recordingsFolder();

private:
    static std::filesystem::path generateOutputURL(const Uuid& id);

    mutable std::mutex m_mutex;
    RecordingState m_state{Idle{}};
    double m_duration = 0;
    int64_t m_frameCount = 0;
};

}  // namespace vorlane
