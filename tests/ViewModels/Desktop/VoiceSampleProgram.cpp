// A package with a narration for checking the voice features in the running program:
//   vorlane-voice-sample FOLDER   makes FOLDER/Voice.vorlane and prints its path
// A 10 s screen video made by the ffmpeg program, the synthetic take's recorded input, and a
// microphone track: a sentence, two seconds of silence, another sentence (espeak-ng), in AAC.
// Prints the silence's start and end (seconds) on a second line.

#include "Views/Editor/EditorSamplePackage.h"
#include "support/FfmpegProgram.h"
#include "support/SpeechFixtures.h"

#include <cstdio>

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

double soxSeconds(const fs::path& file) {
    FILE* pipe = ::popen(("soxi -D " + testsupport::shellQuoted(file)).c_str(), "r");
    double seconds = -1;
    if (pipe) {
        if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
        ::pclose(pipe);
    }
    if (seconds < 0) throw std::runtime_error("soxi failed");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const fs::path folder = argv[1];
        const fs::path sources = folder / "voice-sample-sources";
        fs::create_directories(sources);
        const fs::path movie = sources / "screen.mp4";
        std::string failure = testsupport::makeMediaWithFfmpeg(
            movie, {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10"},
            {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "30"});
        if (!failure.empty()) throw std::runtime_error(failure);

        const fs::path first = sources / "first.wav", second = sources / "second.wav", joined = sources / "joined.wav";
        testsupport::speakToWav(first, "Today we open the settings window.");
        testsupport::speakToWav(second, "Then we press the green button.");
        const double firstLength = soxSeconds(first);
        const std::string command = "sox " + testsupport::shellQuoted(second) + " " +
                                    testsupport::shellQuoted(sources / "late.wav") + " pad 2 0 && sox " +
                                    testsupport::shellQuoted(first) + " " + testsupport::shellQuoted(sources / "late.wav") +
                                    " " + testsupport::shellQuoted(joined);
        if (std::system(command.c_str()) != 0) throw std::runtime_error("sox failed");
        const fs::path microphone = sources / "microphone.m4a";
        failure = testsupport::makeMediaWithFfmpeg(microphone, {"-i", joined.string()},
                                                   {"-af", "apad=whole_dur=10", "-ar", "48000", "-ac", "1", "-c:a", "aac",
                                                    "-b:a", "128k"});
        if (!failure.empty()) throw std::runtime_error(failure);

        const auto sample = testsupport::makeEditorSamplePackage(folder, "Voice", movie, {1280, 720}, 30, 10, microphone);
        fs::remove_all(sources);
        std::printf("%s\n%.3f %.3f\n", sample.package.c_str(), firstLength, firstLength + 2.0);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
