#include "Platform/Process/Relauncher.h"

#include <QProcess>
#include <QStringList>

#include <csignal>
#include <sys/types.h>

namespace vorlane::relauncher {

std::string script(int64_t processId, int pollLimit) {
    return "i=0; while /bin/kill -0 " + std::to_string(processId) + " 2>/dev/null; do i=$((i+1)); [ $i -gt " +
           std::to_string(pollLimit) + " ] && exit 0; /bin/sleep 0.2; done; exec \"$0\" \"$@\"";
}

std::optional<int64_t> start(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                             int64_t processId, int pollLimit, const std::filesystem::path& shell) {
    if (executable.empty()) return std::nullopt;
    QStringList shellArguments{QStringLiteral("-c"), QString::fromStdString(script(processId, pollLimit)),
                               QString::fromStdString(executable.string())};
    for (const std::string& argument : arguments) shellArguments << QString::fromStdString(argument);
    qint64 started = 0;
    if (!QProcess::startDetached(QString::fromStdString(shell.string()), shellArguments, QString(), &started) ||
        started <= 0)
        return std::nullopt;
    return started;
}

// A detached process is not this process's child: once it ends, nothing of it is left to answer.
bool isRunning(int64_t relauncherId) { return relauncherId > 0 && ::kill(static_cast<pid_t>(relauncherId), 0) == 0; }

void abandon(int64_t relauncherId) {
    if (relauncherId > 0) ::kill(static_cast<pid_t>(relauncherId), SIGTERM);
}

}  // namespace vorlane::relauncher
