#include "App/CaptureFlow/ScreenAccessProbe.h"

#include "App/State/InstallLayout.h"
#include "Core/Async/BackgroundWork.h"
#include "Platform/Process/ProcessIdentity.h"
#include "Platform/X11/X11Capabilities.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>

namespace vorlane::ScreenAccessProbe {

bool isProbing(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::string_view(argv[i]) == kArgument) return true;
    return false;
}

std::string_view answer() { return x11::canReadScreenImage() ? "granted" : "denied"; }

void answerIfProbing(int argc, const char* const* argv) {
    if (!isProbing(argc, argv)) return;
    const std::string_view text = answer();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    std::exit(0);
}

namespace {

std::optional<std::string> runChild(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                                    std::chrono::milliseconds timeout) {
    QProcessEnvironment environment;   // empty: nothing of ours is passed on beyond the list
    const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
    for (std::string_view name : kPassedEnvironment) {
        const QString key = QString::fromLatin1(name.data(), qsizetype(name.size()));
        if (ours.contains(key)) environment.insert(key, ours.value(key));
    }
    QStringList childArguments;
    for (const std::string& argument : arguments) childArguments << QString::fromStdString(argument);

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.setStandardInputFile(QProcess::nullDevice());
    child.setProgram(QString::fromStdString(executable.string()));
    child.setArguments(childArguments);
    child.start(QIODevice::ReadOnly);
    if (!child.waitForStarted(int(timeout.count()))) return std::nullopt;
    if (!child.waitForFinished(int(timeout.count()))) {
        child.kill();
        child.waitForFinished(-1);
        return std::nullopt;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return std::nullopt;

    const QByteArray bytes = child.readAllStandardOutput();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text.trimmed().toStdString();
}

}  // namespace

QCoro::Task<std::optional<std::string>> read(std::filesystem::path executable, std::vector<std::string> arguments,
                                             std::chrono::milliseconds timeout) {
    if (executable.empty()) co_return std::nullopt;
    auto work = [executable = std::move(executable), arguments = std::move(arguments), timeout] {
        try {
            return runChild(executable, arguments, timeout);
        } catch (...) {
            return std::optional<std::string>();
        }
    };
    auto task = inBackground(std::move(work));
    co_return co_await task;
}

std::filesystem::path probeExecutable(const std::filesystem::path& running) {
    std::filesystem::path probe = InstallLayout::helperProgram(running, kProbeProgramName);
    return probe.empty() ? running : probe;
}

QCoro::Task<bool> isGranted() {
    const std::filesystem::path executable = probeExecutable(process::executablePath());
    if (executable.empty()) co_return false;
    auto task = read(executable, {std::string(kArgument)}, kTimeout);
    const std::optional<std::string> output = co_await task;
    co_return output && *output == "granted";
}

}  // namespace vorlane::ScreenAccessProbe
