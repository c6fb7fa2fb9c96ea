#pragma once

// What the end-to-end tests drive in the test desktop: programs started for the test and stopped by
// their process id, xdotool, the pipe microphone, and frames of a movie decoded by the ffmpeg program.

#include "Take/Recording/RecordingClock.h"
#include "support/ChildProcess.h"

#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorlane::endtoend {

// Runs a shell command and returns what it printed.
std::string run(const std::string& command);

// A program started by the test, killed by its process id when the value goes. Its standard output
// is read line by line (readLine()).
struct Program : testsupport::ChildProcess {
    explicit Program(std::vector<std::string> args)
        : ChildProcess(std::move(args), {.keepOutput = true, .stopSignal = SIGKILL}) {}
};

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The first visible window whose title is `title`, moved to (x, y); none when it did not appear.
std::optional<WindowGeometry> placeWindow(const std::string& title, int x, int y);

// Writes 48 kHz mono PCM into the test desktop's pipe microphone in real time: silence, and on request
// a short 1 kHz tone whose first sample's host time is kept.
class PipeMicrophone {
public:
    static constexpr double kBeepSeconds = 0.06;

    PipeMicrophone();   // does nothing without the desktop's pipe microphone
    ~PipeMicrophone();
    bool isAvailable() const { return m_fd >= 0; }
    // Starts a tone at the next 10 ms chunk; returns the host time its first sample was written.
    HostTime beep();

private:
    void pump(std::stop_token stop);

    int m_fd = -1;
    std::mutex m_mutex;
    std::condition_variable_any m_written;
    int m_beepSamplesLeft = 0;
    bool m_beepRequested = false;
    std::optional<HostTime> m_beepStart;
    std::jthread m_thread;
};

// One decoded RGB frame of a movie.
struct RgbFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;   // rgb24, rows top to bottom
    bool empty() const { return pixels.empty(); }
    const uint8_t* at(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// The frame shown at `seconds`, decoded by the ffmpeg program.
RgbFrame frameAt(const std::filesystem::path& movie, double seconds, int width, int height);

// The presentation time (s) of every frame of the first video stream, in file order.
std::vector<double> frameTimes(const std::filesystem::path& movie);

// Every frame of the movie cropped to the rectangle, as 8-bit grey, one block of w × h bytes a frame.
std::string greyFrames(const std::filesystem::path& movie, int x, int y, int w, int h);

// Times (s) at which a mono rendering of the file's first audio stream rises above `level` after at
// least `quiet` seconds below it.
std::vector<double> soundOnsets(const std::filesystem::path& file, double level, double quiet = 0.3);

// ffprobe's value of one entry of the first stream of `selector` ("v:0", "a:0"); empty when absent.
std::string probe(const std::filesystem::path& file, const std::string& selector, const std::string& entry);

}  // namespace vorlane::endtoend
