#include "Platform/Wayland/GlobalShortcutsPortal.h"

#include "Platform/Log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>

#include <unistd.h>

#include <atomic>
#include <utility>

namespace {

// One shortcut as the portal passes it: its id and its properties (a(sa{sv}) as a list).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace vorlane {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

std::atomic<int> g_tokens{0};

QString newToken() { return QStringLiteral("vorlane_shortcut_%1_%2").arg(::getpid()).arg(++g_tokens); }

// The session handle of a CreateSession answer: a string by the portal's documentation, an object
// path on some versions.
QString sessionHandleOf(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
    return value.toString();
}

std::string triggerOf(const QVariant& value, const QString& id) {
    if (!value.canConvert<QDBusArgument>()) return {};
    QList<PortalShortcut> shortcuts;
    value.value<QDBusArgument>() >> shortcuts;
    for (const PortalShortcut& s : shortcuts)
        if (s.id == id) return s.properties.value(QStringLiteral("trigger_description")).toString().toStdString();
    return {};
}

// Receives the portal's signals for the one session.
class ShortcutsListener : public QObject {
    Q_OBJECT
public:
    std::function<void(uint, const QVariantMap&)> onResponse;
    std::function<void(const QString& session, const QString& id)> onActivated;

public slots:
    void response(uint code, const QVariantMap& results) {
        // Taken out first: the answer may start the next request, which sets its own.
        if (auto answer = std::exchange(onResponse, nullptr)) answer(code, results);
    }
    void activated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&) {
        if (onActivated) onActivated(session.path(), id);
    }
};

}  // namespace

struct GlobalShortcutsPortal::State {
    QDBusConnection bus;
    ShortcutsListener listener;
    QString requestPath;   // the request whose Response is awaited; empty when none
    QString session;
    bool listening = false;
    QString shortcutId;
    std::function<void(Binding)> done;

    explicit State(QDBusConnection b) : bus(std::move(b)) {}

    QString pathFor(const QString& token) const {
        QString sender = bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    }

    void finish(Binding binding) {
        stopWaiting();
        if (!binding.bound) Log::ui().error("The desktop did not bind the recording shortcut: %s", binding.problem);
        if (auto answer = std::exchange(done, nullptr)) answer(std::move(binding));
    }

    void stopWaiting() {
        if (requestPath.isEmpty()) return;
        bus.disconnect(kService, requestPath, kRequest, QStringLiteral("Response"), &listener,
                       SLOT(response(uint, QVariantMap)));
        requestPath.clear();
    }

    // Calls `method` with a new handle token in its options; `then` with the request's response.
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                 std::function<void(uint, const QVariantMap&)> then) {
        stopWaiting();
        const QString token = newToken();
        options.insert(QStringLiteral("handle_token"), token);
        requestPath = pathFor(token);
        // Listening before the call, so that a quick answer is never missed.
        if (!bus.connect(kService, requestPath, kRequest, QStringLiteral("Response"), &listener,
                         SLOT(response(uint, QVariantMap)))) {
            requestPath.clear();
            return finish({false, {}, "cannot listen to the portal's answers"});
        }
        listener.onResponse = std::move(then);
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        arguments.append(options);
        call.setArguments(arguments);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000), &listener);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &listener, [this, method](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (w->isError()) finish({false, {}, (method + QStringLiteral(": ") + w->error().message()).toStdString()});
        });
    }
};

GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection bus) : m_state(std::make_unique<State>(std::move(bus))) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

GlobalShortcutsPortal::~GlobalShortcutsPortal() {
    State& s = *m_state;
    s.done = nullptr;
    s.stopWaiting();
    if (s.listening)
        s.bus.disconnect(kService, kPath, kInterface, QStringLiteral("Activated"), &s.listener,
                         SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    if (!s.session.isEmpty())
        s.bus.send(QDBusMessage::createMethodCall(kService, s.session, QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
}

void GlobalShortcutsPortal::bind(Shortcut shortcut, std::function<void(Binding)> done) {
    State& s = *m_state;
    s.done = std::move(done);
    s.shortcutId = QString::fromStdString(shortcut.id);
    s.listener.onActivated = [this](const QString& session, const QString& id) {
        if (session == m_state->session && onActivated) onActivated(id.toStdString());
    };
    QVariantMap options{{QStringLiteral("session_handle_token"), newToken()}};
    s.request(QStringLiteral("CreateSession"), {}, options, [this, shortcut](uint code, const QVariantMap& results) {
        State& s = *m_state;
        if (code != 0) return s.finish({false, {}, "CreateSession: response " + std::to_string(code)});
        s.session = sessionHandleOf(results.value(QStringLiteral("session_handle")));
        if (s.session.isEmpty()) return s.finish({false, {}, "CreateSession: no session handle"});
        s.listening = s.bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), &s.listener,
                                    SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        if (!s.listening) return s.finish({false, {}, "cannot listen to the shortcut's presses"});
        const QList<PortalShortcut> shortcuts{
            {s.shortcutId,
             {{QStringLiteral("description"), QString::fromStdString(shortcut.description)},
              {QStringLiteral("preferred_trigger"), QString::fromStdString(shortcut.preferredTrigger)}}}};
        s.request(QStringLiteral("BindShortcuts"),
                  {QVariant::fromValue(QDBusObjectPath(s.session)), QVariant::fromValue(shortcuts), QString()}, {},
                  [this](uint code, const QVariantMap& results) {
                      State& s = *m_state;
                      if (code != 0) return s.finish({false, {}, "BindShortcuts: response " + std::to_string(code)});
                      s.finish({true, triggerOf(results.value(QStringLiteral("shortcuts")), s.shortcutId), {}});
                  });
    });
}

}  // namespace vorlane

#include "GlobalShortcutsPortal.moc"
