#pragma once

// Writes small movies for tests through FFmpeg's libraries, so that every fixture is made at test
// time from a description and none is checked in.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::fixtures {

struct TestMovie {
    int width = 160;
    int height = 120;
    // Presentation time of every video frame, seconds, increasing; empty for a file without picture.
    std::vector<double> frameTimes;
    // Paints frame `index` as RGB24 rows, top row first.
    std::function<void(int index, uint8_t* rgb, int stride)> paint;
    // Turn a player applies to show the pictures upright, degrees clockwise (stored as display matrix).
    int displayRotationClockwise = 0;
    int keyFrameInterval = 12;
    int maxBFrames = 2;
    // Packets carry no duration (with one frame, the file then declares no frame rate).
    bool omitFrameDurations = false;
    // Length of a 440 Hz tone track, seconds; absent for a silent file.
    std::optional<double> audioSeconds;
};

// Times of `count` frames at `rate` frames per second, starting at 0.
std::vector<double> evenFrameTimes(int count, double rate);

// Writes `movie` as H.264 (and AAC) into an MP4, QuickTime or Matroska file, by the extension of
// `file`.
// Throws std::runtime_error with FFmpeg's words when something fails.
void writeTestMovie(const std::filesystem::path& file, const TestMovie& movie);

// The frame number drawn as a row of 12 black or white blocks (least significant bit first) over
// the top of an RGB24 picture, big enough to survive lossy coding, and read back from RGBA pixels.
void paintFrameNumber(int number, uint8_t* rgb, int stride, int width, int height);
int readFrameNumber(const uint8_t* rgba, std::size_t stride, int width, int height);

}  // namespace vorlane::fixtures
