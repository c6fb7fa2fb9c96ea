#pragma once

#include "App/Diagnostics/DiagnosticsPrompts.h"

#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace vorlane {

// The "Export Diagnostics" save dialog, not yet shown: the message above the file list, the
// proposed name "Tessary-diagnostics.zip" in the user's home folder, ZIP archives only. Qt's own
// dialog, as the desktop's cannot show a message. `supportAddress` is named in the message when
// there is one.
QFileDialog* makeExportDiagnosticsDialog(QWidget* parent, const std::string& supportAddress = {});

// The dialog's three sentences.
std::string exportDiagnosticsMessage(const std::string& supportAddress);

// The export's questions to the user: the dialog above (run modally) and an alert for a failure.
DiagnosticsPrompts diagnosticsExportSteps(QWidget* parent, std::string supportAddress = {});

// The connected screens as the summary lists them, in Qt's order; the main one is the screen of
// the focused window (none without one).
std::vector<DiagnosticsDisplay> connectedDisplays();

}  // namespace vorlane
