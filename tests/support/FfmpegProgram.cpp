#include "support/FfmpegProgram.h"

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

}  // namespace vorlane::testsupport
