#pragma once

#include "App/Diagnostics/AppDiagnostics.h"
#include "App/Diagnostics/DiagnosticsPrompts.h"
#include "Platform/Diagnostics/FileManagerReveal.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// Help ▸ Export Diagnostics…: asks where to save the archive, writes it (AppDiagnostics::write) and
// shows the new file in the file manager, or tells the user why it could not be written. The
// dialogs come from the view layer (Views/MenuBar/DiagnosticsExportDialogs). Main thread.
class DiagnosticsExporter : public QObject {
    Q_OBJECT

public:
    // The dialogs (DiagnosticsPrompts), and how the written file is shown.
    struct Steps : DiagnosticsPrompts {
        // Shows the written file. Empty: the desktop's file manager (revealInFileManager).
        std::function<QCoro::Task<RevealOutcome>(std::filesystem::path)> reveal;
    };

    // The permissions manager `sources` names must outlive the exports.
    DiagnosticsExporter(AppDiagnostics::SummarySources sources, Steps steps,
                        std::vector<std::filesystem::path> reportFolders = AppDiagnostics::defaultReportFolders(),
                        QObject* parent = nullptr);

    // Shows the dialog; when a file is chosen, starts writing the archive and returns. Each export
    // has a work folder of its own, so two may run at once.
    void exportDiagnostics();

signals:
    void exportFinished(const QString& path);   // written and shown
    void exportFailed(const QString& message);  // after the alert was shown

private:
    QCoro::Task<void> run(std::filesystem::path destination);

    AppDiagnostics::SummarySources m_sources;
    Steps m_steps;
    std::vector<std::filesystem::path> m_reportFolders;
};

}  // namespace vorlane
