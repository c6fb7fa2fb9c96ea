#include "Views/Settings/GenerationSettingsWindow.h"

#include "App/State/AppLanguageManager.h"
#include "App/State/AppNotifications.h"
#include "App/State/NavigationState.h"
#include "Core/L10n.h"
#include "ViewModels/Settings/GenerationSettingsViewModel.h"
#include "Views/LocalizedRootView.h"
#include "Views/Settings/GenerationSettingsView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace vorlane {

namespace {

// The top-level window: closing hides it (never deleted), and a pending save of the application
// defaults is written as it goes.
class GenerationSettingsWindow : public QWidget {
public:
    explicit GenerationSettingsWindow(std::function<GenerationSettingsView*()> view)
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMaximizeButtonHint),
          m_view(std::move(view)) {
        setObjectName(QStringLiteral("GenerationSettingsWindow"));
    }

protected:
    void hideEvent(QHideEvent* event) override {
        if (GenerationSettingsView* view = m_view()) view->viewModel().flushPendingSave();
        QWidget::hideEvent(event);
    }

private:
    std::function<GenerationSettingsView*()> m_view;
};

GenerationSettingsViewModel::Ports portsFor(NavigationState* navigation, AppNotifications* notifications) {
    GenerationSettingsViewModel::Ports ports;
    QPointer<NavigationState> shown(navigation);
    ports.currentProject = [shown]() -> std::optional<ProjectInEditor> {
        if (!shown || !shown->currentProject()) return std::nullopt;
        const VorlaneProject& project = shown->currentProject()->project;
        return ProjectInEditor{shown->editorSessionID(), project.id, project.generationSettings};
    };
    QPointer<AppNotifications> hub(notifications);
    ports.postProjectSettings = [hub](const Uuid& projectId, const GenerationSettings& settings) {
        if (hub) emit hub->projectGenerationSettingsChanged(projectId, settings);
    };
    ports.postRegenerate = [hub] {
        if (hub) emit hub->regenerateTimeline();
    };
    return ports;
}

}  // namespace

GenerationSettingsWindowController::GenerationSettingsWindowController(Services services, QObject* parent)
    : QObject(parent), m_services(services) {
    Q_ASSERT(m_services.languageManager);
    connect(m_services.languageManager, &AppLanguageManager::refreshIDChanged, this, &GenerationSettingsWindowController::retitle);
}

GenerationSettingsWindowController::~GenerationSettingsWindowController() { delete m_window; }

namespace {

QPointer<GenerationSettingsWindowController>& sharedController() {
    static QPointer<GenerationSettingsWindowController> controller;
    return controller;
}

}  // namespace

GenerationSettingsWindowController& GenerationSettingsWindowController::shared(const Services& services) {
    QPointer<GenerationSettingsWindowController>& controller = sharedController();
    if (!controller) controller = new GenerationSettingsWindowController(services, QCoreApplication::instance());
    return *controller;
}

void GenerationSettingsWindowController::closeShared() { delete sharedController().data(); }

GenerationSettingsView* GenerationSettingsWindowController::view() const {
    return m_root ? qobject_cast<GenerationSettingsView*>(m_root->content()) : nullptr;
}

void GenerationSettingsWindowController::showWindow() {
    if (!m_window) {
        auto* window = new GenerationSettingsWindow([this] { return view(); });
        const Services services = m_services;
        m_root = new LocalizedRootView(
            *services.languageManager,
            [services]() -> QWidget* {
                auto viewModel = std::make_unique<GenerationSettingsViewModel>(
                    *services.manager, portsFor(services.navigation, services.notifications));
                // A project opened (or saved elsewhere) while the window edits This Project.
                if (services.navigation) {
                    GenerationSettingsViewModel* model = viewModel.get();
                    QObject::connect(services.navigation, &NavigationState::currentProjectChanged, model,
                                     &GenerationSettingsViewModel::followCurrentProject);
                    QObject::connect(services.navigation, &NavigationState::editorSessionIDChanged, model,
                                     &GenerationSettingsViewModel::followCurrentProject);
                }
                return new GenerationSettingsView(std::move(viewModel));
            },
            window);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_root);
        window->setMinimumSize(kMinimumWidth, kMinimumHeight);
        window->resize(kWidth, kHeight);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), QSize(kWidth, kHeight));
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        m_window = window;
    }
    retitle();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void GenerationSettingsWindowController::retitle() {
    if (m_window)
        m_window->setWindowTitle(QString::fromStdString(
            L10n::string("generation_settings.window.title", "Advanced Generation Settings")));
}

}  // namespace vorlane
