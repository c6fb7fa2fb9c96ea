#pragma once

// A null sink of the test desktop's sound server that only one test plays into, so that tests
// running side by side never hear each other, and a recording of its monitor made by the parec
// program, so that what was played is judged by a tool nobody here wrote.

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vorlane::testsupport {

// Loads module-null-sink (48 kHz stereo) under a name of its own; unloads it when destroyed. Not
// usable (usable() false) when no sound server answers.
class PrivateSink {
public:
    PrivateSink();
    ~PrivateSink();
    PrivateSink(const PrivateSink&) = delete;
    PrivateSink& operator=(const PrivateSink&) = delete;

    bool usable() const { return m_module >= 0; }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    int m_module = -1;
};

// Records a sink's monitor as 48 kHz stereo float while it lives; started() once sound flows.
class MonitorRecording {
public:
    MonitorRecording(const std::string& sinkName, const std::filesystem::path& file);
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    // Waits until the recording has data (the first read of a sink can take seconds).
    bool waitUntilFlowing();
    // Ends the recording and returns its interleaved samples (L R L R…).
    std::vector<float> stop();

private:
    std::filesystem::path m_file;
    pid_t m_pid = -1;
};

}  // namespace vorlane::testsupport
