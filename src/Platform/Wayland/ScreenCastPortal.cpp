#include "Platform/Wayland/ScreenCastPortal.h"

#include "Core/L10n.h"
#include "Platform/Log.h"
#include "Platform/Wayland/WaylandCaptureError.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <unistd.h>

namespace vorlane {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");

std::string unavailableText() {
    return L10n::string("wayland.portal.unavailable",
                        "The desktop's screen-cast portal did not answer. Install xdg-desktop-portal with the portal "
                        "of your desktop (xdg-desktop-portal-gnome, -kde or -wlr) and make sure PipeWire is running, "
                        "or log in to an X11 session.");
}

std::string failedText() {
    return L10n::string("wayland.portal.failed", "The desktop did not share the screen. Try the recording again.");
}

// Waits for the Response signal of one portal request. Made on the calling thread before the
// request is sent, so a quick answer is never missed.
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    ResponseWaiter(QDBusConnection bus, QString path) : m_bus(std::move(bus)), m_path(std::move(path)) {
        m_connected = m_bus.connect(kService, m_path, QStringLiteral("org.freedesktop.portal.Request"),
                                    QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    }
    ~ResponseWaiter() override {
        if (m_connected)
            m_bus.disconnect(kService, m_path, QStringLiteral("org.freedesktop.portal.Request"),
                             QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    }
    bool connected() const { return m_connected; }

    // The response code and results; none when `timeout` passed first.
    std::optional<std::pair<uint, QVariantMap>> wait(std::chrono::milliseconds timeout) {
        if (!m_answer) {
            QEventLoop loop;
            m_loop = &loop;
            QTimer::singleShot(int(timeout.count()), &loop, &QEventLoop::quit);
            loop.exec();
            m_loop = nullptr;
        }
        return m_answer;
    }

public slots:
    void onResponse(uint code, const QVariantMap& results) {
        m_answer = std::make_pair(code, results);
        if (m_loop) m_loop->quit();
    }

private:
    QDBusConnection m_bus;
    QString m_path;
    bool m_connected = false;
    QEventLoop* m_loop = nullptr;
    std::optional<std::pair<uint, QVariantMap>> m_answer;
};

// A pair of integers (ii) of a stream's properties.
std::optional<std::pair<int, int>> pairOf(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    std::pair<int, int> pair{0, 0};
    argument.beginStructure();
    argument >> pair.first >> pair.second;
    argument.endStructure();
    return pair;
}

std::vector<ScreenCastPortal::Stream> streamsOf(const QVariant& value) {
    std::vector<ScreenCastPortal::Stream> streams;
    if (!value.canConvert<QDBusArgument>()) return streams;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        ScreenCastPortal::Stream stream;
        QVariantMap properties;
        argument.beginStructure();
        argument >> stream.nodeId >> properties;
        argument.endStructure();
        stream.sourceType = properties.value(QStringLiteral("source_type")).toUInt();
        if (const auto position = pairOf(properties.value(QStringLiteral("position")))) {
            stream.x = position->first;
            stream.y = position->second;
        }
        if (const auto size = pairOf(properties.value(QStringLiteral("size")))) {
            stream.width = size->first;
            stream.height = size->second;
        }
        streams.push_back(stream);
    }
    argument.endArray();
    return streams;
}

std::atomic<int> g_tokenCounter{0};

QString newToken() {
    return QStringLiteral("vorlane_%1_%2").arg(::getpid()).arg(g_tokenCounter.fetch_add(1) + 1);
}

}  // namespace

struct ScreenCastPortal::State {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QString session;
    bool opened = false;

    QString requestPath(const QString& token) const {
        QString sender = bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    }

    // Calls `method` with `arguments` and the options (a handle token added), and waits for its response.
    QVariantMap request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                        std::chrono::milliseconds timeout) {
        const QString token = newToken();
        options.insert(QStringLiteral("handle_token"), token);
        ResponseWaiter waiter(bus, requestPath(token));
        if (!waiter.connected())
            throw WaylandCaptureError(WaylandCaptureError::Reason::portalUnavailable, unavailableText(),
                                      "cannot listen to the portal's responses");
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        arguments.append(options);
        call.setArguments(arguments);
        const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
        if (reply.type() == QDBusMessage::ErrorMessage)
            throw WaylandCaptureError(WaylandCaptureError::Reason::portalFailed, failedText(),
                                      (method + QStringLiteral(": ") + reply.errorMessage()).toStdString());
        const auto answer = waiter.wait(timeout);
        if (!answer)
            throw WaylandCaptureError(WaylandCaptureError::Reason::timedOut, failedText(),
                                      method.toStdString() + ": no response from the portal");
        if (answer->first == 1)
            throw WaylandCaptureError(WaylandCaptureError::Reason::cancelled,
                                      L10n::string("wayland.portal.cancelled", "Nothing was chosen to record."),
                                      method.toStdString() + ": cancelled by the user");
        if (answer->first != 0)
            throw WaylandCaptureError(WaylandCaptureError::Reason::portalFailed, failedText(),
                                      method.toStdString() + ": response " + std::to_string(answer->first));
        return answer->second;
    }
};

ScreenCastPortal::ScreenCastPortal() : m_state(std::make_unique<State>()) {}

ScreenCastPortal::~ScreenCastPortal() { close(); }

ScreenCastPortal::Availability ScreenCastPortal::probe(std::chrono::milliseconds timeout) {
    // A connection of its own, to the session bus the environment names now (the shared one is made
    // once per process).
    const QString name = QStringLiteral("vorlane-screencast-probe-%1").arg(g_tokenCounter.fetch_add(1) + 1);
    Availability availability = probeOn(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name), timeout);
    QDBusConnection::disconnectFromBus(name);
    return availability;
}

ScreenCastPortal::Availability ScreenCastPortal::probeOn(QDBusConnection bus, std::chrono::milliseconds timeout) {
    Availability availability;
    if (!bus.isConnected()) {
        availability.problem = "no session bus";
        return availability;
    }
    auto read = [&](const char* name) -> std::optional<uint32_t> {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call.setArguments({kInterface, QString::fromLatin1(name)});
        const QDBusMessage reply = bus.call(call, QDBus::Block, int(timeout.count()));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            if (availability.problem.empty()) availability.problem = reply.errorMessage().toStdString();
            return std::nullopt;
        }
        return reply.arguments().first().value<QDBusVariant>().variant().toUInt();
    };
    const auto version = read("version");
    if (!version) {
        if (availability.problem.empty()) availability.problem = "the portal has no screen-cast interface";
        return availability;
    }
    availability.reachable = true;
    availability.version = *version;
    availability.sourceTypes = read("AvailableSourceTypes").value_or(0);
    availability.cursorModes = read("AvailableCursorModes").value_or(0);
    if (!availability.canRecord()) availability.problem = "the portal offers no display or window to record";
    return availability;
}

uint32_t ScreenCastPortal::chooseCursorMode(uint32_t offered, bool preferMetadata) {
    if (preferMetadata && (offered & metadata)) return metadata;
    if (offered & embedded) return embedded;
    if (offered & hidden) return hidden;
    return 0;
}

ScreenCastPortal::Session ScreenCastPortal::open(const Selection& selection) {
    if (m_state->opened) throw std::logic_error("ScreenCastPortal::open called twice");
    m_state->opened = true;
    const Availability availability = probe();
    if (!availability.canRecord())
        throw WaylandCaptureError(WaylandCaptureError::Reason::portalUnavailable, unavailableText(), availability.problem);
    constexpr auto kShort = std::chrono::seconds(20);

    QVariantMap created = m_state->request(QStringLiteral("CreateSession"), {},
                                           {{QStringLiteral("session_handle_token"), newToken()}}, kShort);
    m_state->session = created.value(QStringLiteral("session_handle")).toString();
    if (m_state->session.isEmpty())
        throw WaylandCaptureError(WaylandCaptureError::Reason::portalFailed, failedText(), "CreateSession gave no session");

    Session session;
    QVariantMap options;
    const uint32_t types = selection.sourceTypes & availability.sourceTypes;
    options.insert(QStringLiteral("types"), uint(types ? types : (availability.sourceTypes & (monitor | window))));
    options.insert(QStringLiteral("multiple"), false);
    if (availability.version >= 2) {
        session.cursorMode = chooseCursorMode(availability.cursorModes, selection.preferCursorMetadata);
        if (session.cursorMode) options.insert(QStringLiteral("cursor_mode"), uint(session.cursorMode));
    } else {
        session.cursorMode = embedded;   // what an old portal does without being asked
    }
    if (availability.version >= 4) {
        options.insert(QStringLiteral("persist_mode"), uint(2));   // until the user revokes it
        if (selection.restoreToken && !selection.restoreToken->empty())
            options.insert(QStringLiteral("restore_token"), QString::fromStdString(*selection.restoreToken));
    }
    const QDBusObjectPath sessionPath(m_state->session);
    m_state->request(QStringLiteral("SelectSources"), {QVariant::fromValue(sessionPath)}, options, kShort);

    const QVariantMap started = m_state->request(QStringLiteral("Start"), {QVariant::fromValue(sessionPath), QString()}, {},
                                                 selection.chooserTimeout);
    session.streams = streamsOf(started.value(QStringLiteral("streams")));
    if (session.streams.empty())
        throw WaylandCaptureError(WaylandCaptureError::Reason::portalFailed, failedText(), "Start gave no stream");
    if (started.contains(QStringLiteral("restore_token")))
        session.restoreToken = started.value(QStringLiteral("restore_token")).toString().toStdString();

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("OpenPipeWireRemote"));
    call.setArguments({QVariant::fromValue(sessionPath), QVariantMap()});
    const QDBusReply<QDBusUnixFileDescriptor> remote = m_state->bus.call(call, QDBus::Block, 10000);
    if (!remote.isValid() || !remote.value().isValid())
        throw WaylandCaptureError(WaylandCaptureError::Reason::portalFailed, failedText(),
                                  "OpenPipeWireRemote: " + remote.error().message().toStdString());
    session.pipeWireFd = ::dup(remote.value().fileDescriptor());
    if (session.pipeWireFd < 0)
        throw WaylandCaptureError(WaylandCaptureError::Reason::portalFailed, failedText(), "cannot keep the PipeWire descriptor");
    Log::capture().info("Screen-cast portal session %s: node %ld, cursor mode %ld", m_state->session.toStdString(),
                        long(session.streams.front().nodeId), long(session.cursorMode));
    return session;
}

void ScreenCastPortal::close() {
    if (m_state->session.isEmpty()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, m_state->session, QStringLiteral("org.freedesktop.portal.Session"),
                                                       QStringLiteral("Close"));
    m_state->bus.call(call, QDBus::Block, 2000);
    m_state->session.clear();
}

}  // namespace vorlane

#include "ScreenCastPortal.moc"
