#include "Take/Capture/PermissionsManager.h"
#include "Platform/Accessibility/AccessibilityBus.h"

#include "support/ChildProcess.h"
#include "Take/Capture/Devices/QtTestApp.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vorlane {
namespace {

using Status = PermissionsManager::PermissionStatus;
using testsupport::qtApp;
using testsupport::spinUntil;

// Probes whose answers a test sets, counting the calls that matter.
struct FakeDesktop {
    bool screen = true;
    PermissionsManager::MicrophoneAccess microphone = PermissionsManager::MicrophoneAccess::authorized;
    bool rawInput = true;
    bool record = true;
    PermissionsManager::DeviceAccess devices = PermissionsManager::DeviceAccess::unknown;
    bool accessibility = false;
    int accessibilityRequests = 0;

    PermissionsManager::Probes probes() {
        PermissionsManager::Probes p;
        p.screenCapturePreflight = [this] { return screen; };
        p.microphoneAccess = [this] { return microphone; };
        p.listenEventPreflight = [this] { return rawInput; };
        p.testEventTap = [this] { return record; };
        p.inputDeviceAccess = [this] { return devices; };
        p.accessibilityTrusted = [this] { return accessibility; };
        p.requestAccessibility = [this] {
            ++accessibilityRequests;
            accessibility = true;
        };
        return p;
    }
};

TEST(PermissionsManager, FirstChecksAtCreationAndInputMonitoringOnlyAfterItsDelay) {
    qtApp();
    FakeDesktop desktop;
    desktop.screen = false;
    PermissionsManager manager(desktop.probes());
    EXPECT_EQ(manager.screenCapturePermission(), Status::unknown);   // a failed check is never "denied"
    EXPECT_EQ(manager.microphonePermission(), Status::granted);
    EXPECT_EQ(manager.accessibilityPermission(), Status::denied);
    EXPECT_EQ(manager.inputMonitoringPermission(), Status::unknown);
    int published = 0;
    QObject::connect(&manager, &PermissionsManager::inputMonitoringPermissionChanged, [&] { ++published; });
    ASSERT_TRUE(spinUntil([&] { return published > 0; }, 5000));
    EXPECT_EQ(manager.inputMonitoringPermission(), Status::granted);

    // A manager gone before its delayed check: nothing runs.
    auto* shortLived = new PermissionsManager(desktop.probes());
    QPointer<PermissionsManager> guard(shortLived);
    delete shortLived;
    spinUntil([] { return false; }, PermissionsManager::inputMonitoringDelayMs + 200);
    EXPECT_TRUE(guard.isNull());
}

TEST(PermissionsManager, OnlyARefusedRequestRecordsDeniedForTheScreen) {
    qtApp();
    FakeDesktop desktop;
    desktop.screen = false;
    PermissionsManager manager(desktop.probes());
    EXPECT_FALSE(manager.requestScreenCapturePermission());
    EXPECT_EQ(manager.screenCapturePermission(), Status::denied);
    manager.checkCurrentPermissions();
    EXPECT_EQ(manager.screenCapturePermission(), Status::unknown);
    desktop.screen = true;
    EXPECT_TRUE(manager.requestScreenCapturePermission());
    EXPECT_EQ(manager.screenCapturePermission(), Status::granted);
}

TEST(PermissionsManager, MicrophoneAndInputMonitoringDecisions) {
    qtApp();
    using Mic = PermissionsManager::MicrophoneAccess;
    using Dev = PermissionsManager::DeviceAccess;
    const struct {
        Mic access;
        Status status;
    } microphone[] = {{Mic::notDetermined, Status::unknown},
                      {Mic::restricted, Status::restricted},
                      {Mic::denied, Status::denied},
                      {Mic::authorized, Status::granted}};
    FakeDesktop desktop;
    PermissionsManager manager(desktop.probes());
    for (const auto& c : microphone) {
        desktop.microphone = c.access;
        manager.checkCurrentPermissions();
        EXPECT_EQ(manager.microphonePermission(), c.status);
    }
    desktop.microphone = Mic::notDetermined;
    EXPECT_FALSE(manager.requestMicrophonePermission());
    EXPECT_EQ(manager.microphonePermission(), Status::denied);

    const struct {
        bool rawInput, record;
        Dev devices;
        Status status;
    } input[] = {{true, false, Dev::denied, Status::granted},
                 {false, true, Dev::denied, Status::granted},   // the RECORD context alone is enough
                 {false, false, Dev::granted, Status::granted},
                 {false, false, Dev::unknown, Status::denied},   // cannot tell: denied
                 {false, false, Dev::denied, Status::denied}};
    for (const auto& c : input) {
        desktop.rawInput = c.rawInput;
        desktop.record = c.record;
        desktop.devices = c.devices;
        manager.requestInputMonitoringPermission();
        EXPECT_EQ(manager.inputMonitoringPermission(), c.status) << c.rawInput << c.record;
    }
}

TEST(PermissionsManager, EveryCheckIsPublishedEvenWithoutAChange) {
    qtApp();
    FakeDesktop desktop;
    PermissionsManager manager(desktop.probes());
    int screen = 0, microphone = 0, input = 0, accessibility = 0;
    QObject::connect(&manager, &PermissionsManager::screenCapturePermissionChanged, [&] { ++screen; });
    QObject::connect(&manager, &PermissionsManager::microphonePermissionChanged, [&] { ++microphone; });
    QObject::connect(&manager, &PermissionsManager::inputMonitoringPermissionChanged, [&] { ++input; });
    QObject::connect(&manager, &PermissionsManager::accessibilityPermissionChanged, [&] { ++accessibility; });
    manager.checkCurrentPermissions();
    manager.checkCurrentPermissions();
    EXPECT_EQ(screen, 2);
    EXPECT_EQ(microphone, 2);
    EXPECT_EQ(input, 2);
    EXPECT_EQ(accessibility, 2);
    manager.requestAccessibilityPermission();
    EXPECT_EQ(desktop.accessibilityRequests, 1);
    EXPECT_EQ(manager.accessibilityPermission(), Status::granted);
}

TEST(PermissionsManager, RequirementsSpeakOfLinux) {
    using P = PermissionsManager::Permission;
    for (P p : {P::screenRecording, P::microphone, P::inputMonitoring, P::accessibility}) {
        const auto text = PermissionsManager::requirement(p);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("System Settings"), std::string::npos);
        EXPECT_EQ(text.find("macOS"), std::string::npos);
    }
    EXPECT_NE(PermissionsManager::requirement(P::screenRecording).find("X11"), std::string::npos);
    EXPECT_NE(PermissionsManager::requirement(P::microphone).find("PulseAudio"), std::string::npos);
    EXPECT_NE(PermissionsManager::requirement(P::accessibility).find("AT-SPI"), std::string::npos);
}

// Environment changes undone at the end of the scope.
class ScopedEnvironment {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnvironment() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

bool onTestDesktop() { return std::getenv("DISPLAY") && std::getenv("PULSE_RUNTIME_PATH"); }

TEST(DesktopPermissions, ScreenMicrophoneAndInputOnTheTestDesktop) {
    if (!onTestDesktop()) GTEST_SKIP() << "needs scripts/test-services.sh";
    qtApp();
    PermissionsManager manager;
    manager.checkCurrentPermissions();
    EXPECT_EQ(manager.screenCapturePermission(), Status::granted);
    EXPECT_EQ(manager.microphonePermission(), Status::granted);
    EXPECT_EQ(manager.inputMonitoringPermission(), Status::granted);
    EXPECT_TRUE(manager.requestMicrophonePermission());

    // No X server and no sound server: nothing is granted, and nothing is refused that was not asked.
    ScopedEnvironment env;
    env.set("DISPLAY", ":9999");
    env.set("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    manager.checkCurrentPermissions();
    EXPECT_EQ(manager.screenCapturePermission(), Status::unknown);
    EXPECT_EQ(manager.microphonePermission(), Status::unknown);
    EXPECT_EQ(manager.inputMonitoringPermission(), Status::denied);
    EXPECT_FALSE(manager.requestScreenCapturePermission());
    EXPECT_EQ(manager.screenCapturePermission(), Status::denied);
}

// A Wayland session whose X display is XWayland's (here the test desktop's X server stands in for
// it): the X server would answer every X11 check, but its picture would be black and its input
// only XWayland's. Without a screen-cast portal nothing may say the screen can be recorded, and the
// requirements say what to install and allow.
TEST(DesktopPermissions, AWaylandSessionWithoutAPortalCannotRecordThroughItsXServer) {
    if (!onTestDesktop()) GTEST_SKIP() << "needs scripts/test-services.sh";
    qtApp();
    char folder[] = "/tmp/vorlane-bus-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string config = std::string(folder) + "/bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=" << folder
                          << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    testsupport::ChildProcess daemon({"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address"}, {.keepOutput = true});
    const std::string address = daemon.readLine().value_or("");
    ASSERT_FALSE(address.empty());

    ScopedEnvironment env;
    env.set("DBUS_SESSION_BUS_ADDRESS", address.c_str());   // a bus that starts no services: no portal
    env.set("XDG_SESSION_TYPE", "wayland");
    env.set("WAYLAND_DISPLAY", "wayland-vorlane-test");
    PermissionsManager manager;
    manager.checkCurrentPermissions();
    EXPECT_EQ(manager.screenCapturePermission(), Status::unknown);
    EXPECT_EQ(manager.inputMonitoringPermission(), Status::denied);   // no device it may read
    EXPECT_FALSE(manager.requestScreenCapturePermission());
    EXPECT_EQ(manager.screenCapturePermission(), Status::denied);
    EXPECT_TRUE(PermissionsManager::inputNeedsStepOutsideProgram());

    using P = PermissionsManager::Permission;
    EXPECT_NE(PermissionsManager::requirement(P::screenRecording).find("xdg-desktop-portal"), std::string::npos);
    EXPECT_NE(PermissionsManager::requirement(P::inputMonitoring).find("\"input\" group"), std::string::npos);
    // Neither display set: nothing can be recorded, and the text says why.
    EXPECT_NE(PermissionsManager::requirement(P::screenRecording, DisplaySession::none).find("neither a Wayland nor an X11"),
              std::string::npos);
    std::filesystem::remove_all(folder);
}

// A session bus of the test's own, with or without an accessibility bus launcher on it.
struct PrivateSessionBus {
    testsupport::ChildProcess daemon{{"dbus-daemon", "--session", "--nofork", "--print-address"}, {.keepOutput = true}};
    std::string address = daemon.readLine().value_or("");
};

constexpr const char* launcherPath = "/usr/libexec/at-spi-bus-launcher";

bool waitForBus(const std::string& address) {
    for (int i = 0; i < 100; ++i) {
        if (AccessibilityBus::probe(address).busReachable) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(DesktopPermissions, AccessibilityFollowsTheBusAndItsSwitch) {
    if (!std::filesystem::exists(launcherPath)) GTEST_SKIP() << "no AT-SPI bus launcher";
    qtApp();
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address.empty());
    ScopedEnvironment env;
    env.set("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str());

    // No launcher on the bus: not granted, and switching it on cannot help.
    PermissionsManager manager;
    EXPECT_EQ(manager.accessibilityPermission(), Status::denied);
    EXPECT_FALSE(AccessibilityBus::probe().busReachable);
    manager.requestAccessibilityPermission();
    EXPECT_EQ(manager.accessibilityPermission(), Status::denied);

    // The launcher answers but accessibility is off until the request switches it on.
    // Without a display: the launcher would otherwise publish its bus on the shared X server's root
    // window, where every other accessibility client of the test desktop would find it.
    testsupport::ChildProcess launcher({launcherPath, "--launch-immediately"},
                                       {.environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus.address, "GSETTINGS_BACKEND=memory",
                                                        "DISPLAY", "WAYLAND_DISPLAY"}});
    ASSERT_TRUE(launcher.ok());
    ASSERT_TRUE(waitForBus(bus.address));
    manager.checkCurrentPermissions();
    EXPECT_EQ(manager.accessibilityPermission(), Status::denied);
    manager.requestAccessibilityPermission();
    EXPECT_EQ(manager.accessibilityPermission(), Status::granted);
    EXPECT_TRUE(AccessibilityBus::probe(bus.address).enabled);

    // No session bus at all.
    env.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    manager.checkCurrentPermissions();
    EXPECT_EQ(manager.accessibilityPermission(), Status::denied);
}

}  // namespace
}  // namespace vorlane
