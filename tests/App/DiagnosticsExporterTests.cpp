#include "App/Diagnostics/DiagnosticsExporter.h"
#include "Project/CoroutineTestSupport.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

PermissionsManager::Probes quietProbes() {
    PermissionsManager::Probes probes;
    probes.screenCapturePreflight = [] { return false; };
    probes.microphoneAccess = [] { return PermissionsManager::MicrophoneAccess::notDetermined; };
    probes.listenEventPreflight = [] { return false; };
    probes.testEventTap = [] { return false; };
    probes.inputDeviceAccess = [] { return PermissionsManager::DeviceAccess::unknown; };
    probes.accessibilityTrusted = [] { return false; };
    return probes;
}

// The dialog's answers and what the exporter showed.
struct Recorded {
    std::optional<fs::path> answer;
    int asked = 0;
    std::vector<std::string> errors;
    std::vector<fs::path> revealed;
};

DiagnosticsExporter::Steps recordingSteps(Recorded& recorded) {
    DiagnosticsExporter::Steps steps;
    steps.chooseDestination = [&recorded] {
        ++recorded.asked;
        return recorded.answer;
    };
    steps.showError = [&recorded](const std::string& message) { recorded.errors.push_back(message); };
    steps.reveal = [&recorded](fs::path file) -> QCoro::Task<RevealOutcome> {
        recorded.revealed.push_back(file);
        co_return RevealOutcome::shownInFileManager;
    };
    return steps;
}

}  // namespace

TEST(DiagnosticsExporter, WritesTheChosenFileAndShowsItOrTellsWhyNot) {
    testsupport::ensureCoreApplication();
    TemporaryFolder root;
    PermissionsManager permissions(quietProbes());
    AppDiagnostics::SummarySources sources;
    sources.permissions = &permissions;
    Recorded recorded;
    DiagnosticsExporter exporter(sources, recordingSteps(recorded), {root.path() / "reports"});
    QSignalSpy finished(&exporter, &DiagnosticsExporter::exportFinished);
    QSignalSpy failed(&exporter, &DiagnosticsExporter::exportFailed);

    // Cancelled: nothing is written or shown.
    exporter.exportDiagnostics();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorded.asked, 1);
    EXPECT_TRUE(fs::is_empty(root.path()));
    EXPECT_EQ(finished.count() + failed.count(), 0);

    recorded.answer = root.path() / "Tessary-diagnostics.zip";
    exporter.exportDiagnostics();
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_EQ(finished.at(0).at(0).toString().toStdString(), recorded.answer->string());
    EXPECT_EQ(recorded.revealed, std::vector<fs::path>{*recorded.answer});
    EXPECT_THAT(testsupport::commandOutput("unzip -t " + testsupport::shellQuoted(*recorded.answer)),
                HasSubstr("No errors detected"));
    EXPECT_TRUE(recorded.errors.empty());

    // A folder where the archive would go: the alert says so and nothing is shown.
    recorded.answer = root.path() / "folder.zip";
    fs::create_directories(*recorded.answer);
    exporter.exportDiagnostics();
    ASSERT_TRUE(failed.count() == 1 || failed.wait(10'000));
    ASSERT_EQ(recorded.errors.size(), 1u);
    EXPECT_THAT(recorded.errors[0], HasSubstr("“folder.zip” is not a file that can be replaced"));
    EXPECT_EQ(failed.at(0).at(0).toString().toStdString(), recorded.errors[0]);
    EXPECT_EQ(recorded.revealed.size(), 1u);
}
