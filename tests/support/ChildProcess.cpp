#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

extern char** environ;

namespace vorlane::testsupport {

ChildProcess::ChildProcess(std::vector<std::string> arguments) : ChildProcess(std::move(arguments), Options{}) {}

ChildProcess::ChildProcess(std::vector<std::string> arguments, Options options) : m_stopSignal(options.stopSignal) {
    if (arguments.empty()) return;
    int out[2] = {-1, -1};
    if (options.keepOutput && ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.keepOutput) posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& change : options.environment) {
        const auto equals = change.find('=');
        const std::string prefix = (equals == std::string::npos ? change : change.substr(0, equals)) + "=";
        std::erase_if(env, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
        if (equals != std::string::npos) env.push_back(change);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    const int spawned = ::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (options.keepOutput) {
        ::close(out[1]);
        if (spawned == 0) m_output = out[0];
        else ::close(out[0]);
    }
    if (spawned != 0) m_pid = -1;
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_exited) {
        ::kill(m_pid, SIGCONT);
        ::kill(m_pid, m_stopSignal);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_output >= 0) ::close(m_output);
}

void ChildProcess::signal(int signalNumber) const {
    if (m_pid > 0 && !m_exited) ::kill(m_pid, signalNumber);
}

bool ChildProcess::fill(int waitMs) {
    if (m_output < 0) return false;
    pollfd p{m_output, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(m_output, buffer, sizeof buffer);
    if (n <= 0) {
        ::close(m_output);
        m_output = -1;
        return false;
    }
    m_pending.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto newline = m_pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !fill(static_cast<int>(std::min<long long>(left.count(), 100)))) return std::nullopt;
    }
}

std::optional<std::string> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (m_pid > 0 && !m_exited && std::chrono::steady_clock::now() < end) {
        fill(20);
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) m_exited = true;
    }
    if (!m_exited) return std::nullopt;
    while (fill(0) && m_output >= 0) {
        pollfd p{m_output, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) break;
    }
    return std::exchange(m_pending, {});
}

}  // namespace vorlane::testsupport
