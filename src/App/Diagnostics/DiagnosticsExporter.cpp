#include "App/Diagnostics/DiagnosticsExporter.h"

#include "Core/L10n.h"
#include "Platform/Log.h"

#include <QPointer>

namespace vorlane {

DiagnosticsExporter::DiagnosticsExporter(AppDiagnostics::SummarySources sources, Steps steps,
                                         std::vector<std::filesystem::path> reportFolders, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_steps(std::move(steps)), m_reportFolders(std::move(reportFolders)) {
    if (!m_steps.reveal)
        m_steps.reveal = [](std::filesystem::path file) { return revealInFileManager(std::move(file)); };
}

void DiagnosticsExporter::exportDiagnostics() {
    if (!m_steps.chooseDestination) return;
    std::optional<std::filesystem::path> destination = m_steps.chooseDestination();
    if (!destination || destination->empty()) return;
    run(std::filesystem::absolute(*destination));   // finishes on its own
}

QCoro::Task<void> DiagnosticsExporter::run(std::filesystem::path destination) {
    QPointer<DiagnosticsExporter> self(this);
    std::string failure;
    try {
        auto writing = AppDiagnostics::write(destination, std::chrono::system_clock::now(), m_reportFolders, m_sources);
        co_await writing;
    } catch (const VorlaneError& error) {
        Log::project().error("Diagnostics export failed: %s", error);
        failure = error.userDescription();
    } catch (const std::exception& error) {
        Log::project().error("Diagnostics export failed: %s", error);
        failure = L10n::format("diagnostics.error.write_failed", "The file “%@” couldn’t be saved.",
                               destination.filename().string());
    }
    if (!self) co_return;
    if (!failure.empty()) {
        if (m_steps.showError) m_steps.showError(failure);
        if (self) emit exportFailed(QString::fromStdString(failure));
        co_return;
    }
    Log::project().info("Diagnostics exported to %s", destination);
    auto revealing = m_steps.reveal(destination);
    co_await revealing;
    if (self) emit exportFinished(QString::fromStdString(destination.string()));
}

}  // namespace vorlane
