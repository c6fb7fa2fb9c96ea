#pragma once

// What the diagnostics export deals in with the view layer, apart from the exporter and the archive
// behind it: the archive's proposed name, the connected screens as the view reads them, and the two
// modal steps the view provides (where to save, telling a failure). The dialogs build on this alone
// and reach neither the exporter nor the machine's information it gathers.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

// The name the save dialog proposes.
inline constexpr std::string_view kDiagnosticsArchiveName = "Tessary-diagnostics.zip";

// One connected screen as Qt describes it: its size in device-independent pixels (points) and its
// device-pixel ratio.
struct DiagnosticsDisplay {
    double widthPoints = 0;
    double heightPoints = 0;
    double scale = 1;
    bool isMain = false;   // the screen of the focused window
    bool operator==(const DiagnosticsDisplay&) const = default;
};

// The export's questions to the user. Main thread; both run modally.
struct DiagnosticsPrompts {
    // The "Export Diagnostics" save dialog; nullopt when the user cancels.
    std::function<std::optional<std::filesystem::path>()> chooseDestination;
    // An alert with the error's description.
    std::function<void(const std::string& message)> showError;
};

}  // namespace vorlane
