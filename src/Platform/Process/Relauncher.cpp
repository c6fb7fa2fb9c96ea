#include "Platform/Process/Relauncher.h"

#include <QProcess>
#include <QStringList>

namespace vorlane::relauncher {

std::string script(int64_t processId, int pollLimit) {
    return "i=0; while /bin/kill -0 " + std::to_string(processId) + " 2>/dev/null; do i=$((i+1)); [ $i -gt " +
           std::to_string(pollLimit) + " ] && exit 0; /bin/sleep 0.2; done; exec \"$0\" \"$@\"";
}

bool start(const std::filesystem::path& executable, const std::vector<std::string>& arguments, int64_t processId,
           int pollLimit) {
    if (executable.empty()) return false;
    QStringList shellArguments{QStringLiteral("-c"), QString::fromStdString(script(processId, pollLimit)),
                               QString::fromStdString(executable.string())};
    for (const std::string& argument : arguments) shellArguments << QString::fromStdString(argument);
    return QProcess::startDetached(QStringLiteral("/bin/sh"), shellArguments);
}

}  // namespace vorlane::relauncher
