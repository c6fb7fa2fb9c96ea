// The shortcuts portal client against a stand-in for the desktop's portal on a private session bus
// (the test desktops' portal backend has no shortcuts): what it asks, what it makes of the answers,
// and that a press of its shortcut, and only of its own session's, reaches the program.

#include "Platform/Wayland/GlobalShortcutsPortal.h"
#include "Take/Capture/Devices/QtTestApp.h"
#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace vorlane {
namespace {

using testsupport::ChildProcess;
using testsupport::spinUntil;

QVariantMap mapOf(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// The portal's GlobalShortcuts interface as a desktop offers it: answers each request by its
// Response signal; how it answers BindShortcuts is the test's to choose.
class StandInPortal : public QDBusVirtualObject {
public:
    explicit StandInPortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    uint bindResponse = 0;   // 0 bound, 1 the user said no, 2 failed
    bool answerCreate = true;
    QList<QVariant> bindArguments;   // what BindShortcuts was given
    QString sessionPath;
    int closed = 0;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantMap options = message.arguments().isEmpty() ? QVariantMap{} : mapOf(message.arguments().last());
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        if (message.member() == QLatin1String("CreateSession")) {
            sessionPath = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                              .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            if (answerCreate) respond(request, 0, {{QStringLiteral("session_handle"), sessionPath}});
            return true;
        }
        if (message.member() == QLatin1String("BindShortcuts")) {
            bindArguments = message.arguments();
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            respond(request, bindResponse, {});
            return true;
        }
        if (message.member() == QLatin1String("Close") && message.path() == sessionPath) {
            ++closed;
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    void press(const QString& session, const QString& id) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                         QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1234) << QVariantMap{};
        m_bus.send(signal);
    }

private:
    void respond(const QString& request, uint code, const QVariantMap& results) {
        QDBusMessage signal =
            QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << code << results;
        m_bus.send(signal);
    }
    QDBusConnection m_bus;
};

class GlobalShortcutsPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::qtApp();
        const auto config = std::filesystem::temp_directory_path() / ("vorlane-shortcuts-bus-" + std::to_string(::getpid()) + ".conf");
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        bus.emplace(std::vector<std::string>{"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address"},
                    ChildProcess::Options{{}, true});
        const std::string address = bus->readLine().value_or("");
        std::filesystem::remove(config);
        ASSERT_FALSE(address.empty()) << "no private session bus";
        const QString name = QString::fromStdString("shortcuts-" + std::to_string(++connections));
        portalBus = QDBusConnection::connectToBus(QString::fromStdString(address), name + "-portal");
        clientBus = QDBusConnection::connectToBus(QString::fromStdString(address), name + "-client");
        ASSERT_TRUE(portalBus.isConnected() && clientBus.isConnected());
        portal = std::make_unique<StandInPortal>(portalBus);
    }
    void offerPortal() {
        ASSERT_TRUE(portalBus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal.get(),
                                                    QDBusConnection::SubPath));
        ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(portalBus.name());
        QDBusConnection::disconnectFromBus(clientBus.name());
    }

    static inline int connections = 0;
    std::optional<ChildProcess> bus;
    QDBusConnection portalBus{QString()};
    QDBusConnection clientBus{QString()};
    std::unique_ptr<StandInPortal> portal;
};

const GlobalShortcutsPortal::Shortcut kShortcut{"start-stop-recording", "Start or stop a recording", "CTRL+SHIFT+2"};

}  // namespace

TEST_F(GlobalShortcutsPortalTest, BindsTheShortcutAndHearsOnlyItsOwnSessionsPresses) {
    offerPortal();
    std::vector<std::string> pressed;
    std::optional<GlobalShortcutsPortal::Binding> binding;
    {
        GlobalShortcutsPortal shortcuts(clientBus);
        shortcuts.onActivated = [&](const std::string& id) { pressed.push_back(id); };
        shortcuts.bind(kShortcut, [&](GlobalShortcutsPortal::Binding b) { binding = b; });
        ASSERT_TRUE(spinUntil([&] { return binding.has_value(); }));
        EXPECT_TRUE(binding->bound) << binding->problem;

        // What the desktop was asked: the session, one shortcut with its description and keys.
        ASSERT_EQ(portal->bindArguments.size(), 4);
        EXPECT_EQ(portal->bindArguments[0].value<QDBusObjectPath>().path(), portal->sessionPath);
        const QDBusArgument list = portal->bindArguments[1].value<QDBusArgument>();
        QString id;
        QVariantMap properties;
        list.beginArray();
        list.beginStructure();
        list >> id >> properties;
        list.endStructure();
        EXPECT_TRUE(list.atEnd());
        list.endArray();
        EXPECT_EQ(id, QStringLiteral("start-stop-recording"));
        EXPECT_EQ(properties.value(QStringLiteral("description")).toString(), QStringLiteral("Start or stop a recording"));
        EXPECT_EQ(properties.value(QStringLiteral("preferred_trigger")).toString(), QStringLiteral("CTRL+SHIFT+2"));

        portal->press(portal->sessionPath, QStringLiteral("start-stop-recording"));
        portal->press(QStringLiteral("/org/freedesktop/portal/desktop/session/other/x"), QStringLiteral("start-stop-recording"));
        portal->press(portal->sessionPath, QStringLiteral("start-stop-recording"));
        ASSERT_TRUE(spinUntil([&] { return pressed.size() >= 2; }));
        spinUntil([] { return false; }, 200);
        EXPECT_EQ(pressed, (std::vector<std::string>{"start-stop-recording", "start-stop-recording"}));
    }
    // Gone with the program: the session is closed, so the desktop lets the keys go.
    EXPECT_TRUE(spinUntil([&] { return portal->closed == 1; }));
}

TEST_F(GlobalShortcutsPortalTest, ADesktopThatSaysNoOrHasNoPortalLeavesItUnbound) {
    struct Case {
        const char* what;
        bool offered;
        uint bindResponse;
    };
    for (const Case& c : {Case{"the user declined", true, 1}, Case{"the desktop failed", true, 2}, Case{"no portal", false, 0}}) {
        SCOPED_TRACE(c.what);
        if (c.offered && portalBus.objectRegisteredAt(QStringLiteral("/org/freedesktop/portal/desktop")) == nullptr) offerPortal();
        portal->bindResponse = c.bindResponse;
        if (!c.offered) {
            portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
            portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        }
        std::optional<GlobalShortcutsPortal::Binding> binding;
        GlobalShortcutsPortal shortcuts(clientBus);
        shortcuts.bind(kShortcut, [&](GlobalShortcutsPortal::Binding b) { binding = b; });
        ASSERT_TRUE(spinUntil([&] { return binding.has_value(); }, 12000));
        EXPECT_FALSE(binding->bound);
        EXPECT_FALSE(binding->problem.empty());
    }
}

}  // namespace vorlane
