#include "support/FfmpegProgram.h"

#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vorlane::testsupport {

std::string makeMediaWithFfmpeg(const std::filesystem::path& file, const std::vector<std::string>& inputs,
                                const std::vector<std::string>& outputOptions) {
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-v", "error", "-y"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.insert(args.end(), outputOptions.begin(), outputOptions.end());
    args.push_back(file.string());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return "ffmpeg not found";
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return "lost the ffmpeg process";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "ffmpeg failed for " + file.string();
    return {};
}

std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[1 << 16];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::vector<float> decodedMono48k(const std::filesystem::path& file) {
    const std::string raw = commandOutput("ffmpeg -nostdin -v error -i " + shellQuoted(file) + " -f f32le -ac 1 -ar 48000 -");
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

std::string shellQuoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    for (char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

nlohmann::json ffprobeJson(const std::filesystem::path& file, const std::string& options) {
    return nlohmann::json::parse(commandOutput("ffprobe -v error " + options + " -of json " + shellQuoted(file)));
}

}  // namespace vorlane::testsupport
