#include "App/Diagnostics/AppDiagnostics.h"
#include "Platform/AtomicFile.h"
#include "Project/CoroutineTestSupport.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorlane;
using namespace vorlane::AppDiagnostics;
using PermissionStatus = PermissionsManager::PermissionStatus;
using CameraAccess = SystemInformation::CameraAccess;
namespace fs = std::filesystem;

namespace {

PermissionsManager::Probes fixedProbes(bool screen, PermissionsManager::MicrophoneAccess microphone, bool input,
                                       bool accessibility) {
    PermissionsManager::Probes probes;
    probes.screenCapturePreflight = [screen] { return screen; };
    probes.microphoneAccess = [microphone] { return microphone; };
    probes.listenEventPreflight = [input] { return input; };
    probes.testEventTap = [] { return false; };
    probes.inputDeviceAccess = [] { return PermissionsManager::DeviceAccess::denied; };
    probes.accessibilityTrusted = [accessibility] { return accessibility; };
    return probes;
}

}  // namespace

TEST(DiagnosticsSummary, MembersAreNamedAndCountedAsSupportReadsThem) {
    SummaryFacts facts;
    facts.memoryBytes = (16ull << 30) - 1;
    facts.displays = {{1512, 982.5, 2, false}, {1920.9, 1080, 1, false}};
    Json made = summaryJson(facts);
    EXPECT_EQ(made["memoryGB"], 15u);   // one byte short of 16 GiB
    EXPECT_EQ(made["displays"][0]["points"], Json::array({1512, 982}));
    EXPECT_EQ(made["displays"][1]["points"], Json::array({1920, 1080}));
    EXPECT_EQ(made["displays"][0]["scale"], 2.0);
    // No focused window: no screen is the main one.
    EXPECT_EQ(made["displays"][0]["main"], false);
    EXPECT_EQ(made["displays"][1]["main"], false);

    facts.memoryBytes = 16ull << 30;
    EXPECT_EQ(summaryJson(facts)["memoryGB"], 16u);
    facts.memoryBytes.reset();
    EXPECT_EQ(summaryJson(facts)["memoryGB"], 0u);

    const struct {
        PermissionStatus status;
        const char* text;
    } names[] = {{PermissionStatus::unknown, "not asked"},
                 {PermissionStatus::granted, "granted"},
                 {PermissionStatus::denied, "denied"},
                 {PermissionStatus::restricted, "restricted"}};
    for (const auto& name : names) EXPECT_EQ(permissionText(name.status), name.text);

    const struct {
        CameraAccess camera;
        const char* text;
    } cameras[] = {{CameraAccess::granted, "granted"}, {CameraAccess::denied, "denied"}, {CameraAccess::noDevice, "unknown"}};
    for (const auto& camera : cameras) {
        facts.camera = camera.camera;
        EXPECT_EQ(summaryJson(facts)["permissions"]["camera"], camera.text);
    }
}

TEST(DiagnosticsSummary, GathersTheMachineTheBuildAndPermissionsReadAfresh) {
    testsupport::ensureCoreApplication();
    TemporaryFolder folder;
    bool accessibilityOn = false;
    auto probes = fixedProbes(true, PermissionsManager::MicrophoneAccess::denied, false, false);
    probes.accessibilityTrusted = [&] { return accessibilityOn; };
    PermissionsManager permissions(probes);
    accessibilityOn = true;   // switched on after the manager last looked: the summary asks again

    SummarySources sources;
    sources.permissions = &permissions;
    sources.screenAccessProbe = []() -> QCoro::Task<bool> { co_return false; };   // a fresh process is refused
    sources.displays = [] { return std::vector<AppDiagnostics::DisplayInfo>{{1280, 800, 1, true}}; };
    sources.camera = [] { return CameraAccess::noDevice; };
    sources.system.osReleaseFiles = {folder.path() / "os-release"};
    sources.system.dmiFolder = folder.path() / "dmi";
    sources.system.deviceTreeModel = folder.path() / "model";
    sources.system.cpuInfo = folder.path() / "cpuinfo";
    sources.system.memoryBlocks = folder.path() / "memory";
    fs::create_directories(folder.path() / "dmi");
    writeFileAtomically(folder.path() / "os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    writeFileAtomically(folder.path() / "dmi" / "sys_vendor", "LENOVO\n");
    writeFileAtomically(folder.path() / "dmi" / "product_name", "20XW0026GE\n");
    writeFileAtomically(folder.path() / "cpuinfo", "processor\t: 0\nmodel name\t: AMD Ryzen 7 PRO 5850U\n");
    fs::create_directories(folder.path() / "memory" / "memory0");
    writeFileAtomically(folder.path() / "memory" / "block_size_bytes", "80000000\n");   // 2 GiB blocks
    writeFileAtomically(folder.path() / "memory" / "memory0" / "online", "1\n");
    sources.build = {"1.2.3", "unknown", "2026-03-01"};
    const char* home = std::getenv("HOME");
    const bool homeRedacted = home && std::string_view(home).size() > 1;
    sources.appPath = homeRedacted ? fs::path(home) / "bin" / "vorlane" : fs::path("/usr/bin/vorlane");

    const auto result = testsupport::runTask(summary(sources));
    ASSERT_FALSE(result.error);
    const Json& made = *result.value;
    const std::string os = made["os"];
    EXPECT_TRUE(os.starts_with("Debian GNU/Linux 12 (bookworm), Linux ")) << os;
    const Json expected = {
        {"format", 1},
        {"version", "1.2.3"},
        {"build", "unknown"},
        {"releaseDate", "2026-03-01"},
        {"appPath", homeRedacted ? "~/bin/vorlane" : "/usr/bin/vorlane"},
        {"os", os},
        {"hardwareModel", "LENOVO 20XW0026GE"},
        {"cpu", "AMD Ryzen 7 PRO 5850U"},
        {"rosetta", false},
        {"memoryGB", 2u},
        {"displays", Json::array({{{"points", {1280, 800}}, {"scale", 1.0}, {"main", true}}})},
        {"permissions",
         {{"screenRecording", "not granted"},
          {"screenRecordingThisLaunch", "granted"},
          {"microphone", "denied"},
          {"camera", "unknown"},
          {"inputMonitoring", "denied"},
          {"accessibility", "granted"}}},
    };
    EXPECT_EQ(made, expected) << made.dump(2);
}

TEST(DiagnosticsSummary, TheFileIsSortedWithSlashesEscapedAndItsCreationTime) {
    SummaryFacts facts;
    facts.appPath = "/usr/bin/vorlane";
    facts.operatingSystem = "Debian GNU/Linux 12 (bookworm)";
    const auto createdAt = std::chrono::sys_days{std::chrono::year{2026} / 1 / 2} + std::chrono::hours(3) +
                           std::chrono::minutes(4) + std::chrono::seconds(5) + std::chrono::milliseconds(678);
    const std::string text = summaryFileText(summaryJson(facts), createdAt);

    EXPECT_NE(text.find(R"("appPath": "\/usr\/bin\/vorlane")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"x("os": "Debian GNU\/Linux 12 (bookworm)")x"), std::string::npos);
    EXPECT_NE(text.find(R"("createdAt": "2026-01-02T03:04:05Z")"), std::string::npos);
    for (std::size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 1))
        EXPECT_EQ(text[at - 1], '\\') << at;   // every "/" is escaped
    // Top-level members one a line, sorted.
    std::vector<std::string> keys;
    for (std::size_t at = text.find("\n  \""); at != std::string::npos; at = text.find("\n  \"", at + 1))
        keys.push_back(text.substr(at + 4, text.find('"', at + 4) - at - 4));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys.size(), 13u);
    const Json back = JsonReader::parseText(text);
    EXPECT_EQ(back["appPath"], "/usr/bin/vorlane");
}
