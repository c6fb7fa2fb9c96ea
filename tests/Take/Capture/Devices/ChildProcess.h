#pragma once

// A helper program started by a test and ended by its process id: a private session bus, an
// accessibility bus launcher on it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace vorlane::testsupport {

class ChildProcess {
public:
    // Starts `arguments` (looked up on PATH) with `extraEnvironment` added; its first line of output
    // is kept when `readFirstLine`.
    ChildProcess(std::vector<std::string> arguments, std::vector<std::string> extraEnvironment = {},
                 bool readFirstLine = false) {
        int out[2] = {-1, -1};
        if (readFirstLine && pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (readFirstLine) posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        for (auto& extra : extraEnvironment) {   // "NAME=value" sets, a bare "NAME" removes
            const auto equals = extra.find('=');
            const auto name = (equals == std::string::npos ? extra : extra.substr(0, equals)) + "=";
            std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            if (equals != std::string::npos) env.push_back(extra);
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (readFirstLine) {
            close(out[1]);
            if (spawned == 0) {
                char c;
                while (read(out[0], &c, 1) == 1 && c != '\n') m_firstLine.push_back(c);
            }
            close(out[0]);
        }
        if (spawned != 0) m_pid = -1;
    }
    ~ChildProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool ok() const { return m_pid > 0; }
    const std::string& firstLine() const { return m_firstLine; }

private:
    pid_t m_pid = -1;
    std::string m_firstLine;
};

}  // namespace vorlane::testsupport
