#pragma once

// Media fixtures made by the ffmpeg program, so that what the program reads was written by a tool
// nobody here wrote.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace vorlane::testsupport {

// Runs `ffmpeg -nostdin -v error -y <inputs> <outputOptions> <file>` and returns an empty text on
// success, else what went wrong (for the test's failure message), e.g.
// makeMediaWithFfmpeg(file, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=1"}).
std::string makeMediaWithFfmpeg(const std::filesystem::path& file, const std::vector<std::string>& inputs,
                                const std::vector<std::string>& outputOptions = {});

// The standard output of a shell command, whole (e.g. an ffprobe reading or raw frames from ffmpeg);
// empty when it cannot be run.
std::string commandOutput(const std::string& command);

// A media file's first audio as the ffmpeg program decodes it: 48 kHz mono float (channels mixed);
// empty when it cannot be read.
std::vector<float> decodedMono48k(const std::filesystem::path& file);

// A path as one word of a shell command, whatever characters it holds.
std::string shellQuoted(const std::filesystem::path& path);

// What ffprobe says of a file as JSON, e.g. ffprobeJson(file, "-count_frames -show_streams -show_format");
// throws nlohmann::json::parse_error when ffprobe writes nothing readable (no ffprobe, no such file).
nlohmann::json ffprobeJson(const std::filesystem::path& file, const std::string& options);

}  // namespace vorlane::testsupport
