#include "Shell/VorlaneApp.h"

#include "App/CaptureFlow/MenuBarModel.h"

#include "App/State/AppLanguageManager.h"
#include "App/State/AppState.h"
#include "App/Diagnostics/BuildInfo.h"
#include "App/Diagnostics/DiagnosticsExporter.h"
#include "App/State/StringTableTranslator.h"
#include "App/Studio/UpdateController.h"
#include "Shell/ApplicationStores.h"
#include "Shell/GlobalHotkey.h"
#include "Shell/QuitDialogs.h"
#include "Shell/OpenDialogs.h"
#include "Core/L10n.h"
#include "DesignSystem/Appearance.h"
#include "DesignSystem/DesignTheme.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/EditorSession.h"
#include "ViewModels/QtEditorScheduler.h"
#include "Views/EditorWindowProtection.h"
#include "Views/LocalizedRootView.h"
#include "Views/MenuBar/DiagnosticsExportDialogs.h"
#include "Views/MenuBar/StudioMenuBar.h"
#include "Views/MenuBar/TessaryMenuBar.h"
#include "Views/Onboarding/PermissionSetupWizardView.h"
#include "Views/Settings/GeneralSettingsView.h"
#include "Views/Settings/GenerationSettingsWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace vorlane {

namespace {

constexpr const char* kAppearanceKey = "studioAppearance";

QString studioTitle() { return QString::fromStdString(L10n::string("Tessary", "Tessary")); }
QString settingsTitle() { return QString::fromStdString(L10n::string("Settings", "Settings")); }

// The leave guard's alerts over the studio window, and the editor's timers, for the application's
// session when nobody gave it any.
struct SessionServices {
    explicit SessionServices(QWidget* window) : dialogs(window) {}
    MessageBoxLeaveDialogs dialogs;
    QtEditorScheduler scheduler;
};

}  // namespace

// MARK: - Studio window

StudioMainWindow::StudioMainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QString::fromLatin1(StudioWindow::kIdentifier));
    setWindowTitle(studioTitle());
    resize(kDefaultWidth, kDefaultHeight);
}

bool StudioMainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        QMetaObject::invokeMethod(this, &StudioMainWindow::firstPainted, Qt::QueuedConnection);
    }
    return handled;
}

void StudioMainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

// MARK: - Options

VorlaneApp::Options VorlaneApp::Options::fromProcess(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) options.arguments.push_back(arguments[i].toStdString());
    options.workingFolder = QDir::currentPath().toStdString();
    options.hostingTests = std::getenv(kTestHostVariable) != nullptr;
    options.instanceFolder = SingleInstance::defaultFolder();
    options.exitAfterFirstPaint = std::getenv(kFirstPaintVariable) != nullptr;
    return options;
}

// MARK: - Application

VorlaneApp::VorlaneApp(QApplication& application, AppState& app, Options options, QObject* parent)
    : QObject(parent), m_application(application), m_app(app), m_options(std::move(options)),
      m_defaults(m_options.userDefaults ? *m_options.userDefaults : UserDefaults::standard()),
      m_languageManager(m_options.languageManager ? *m_options.languageManager : applicationLanguageManager()),
      m_updateController(std::make_unique<UpdateController>()) {
    m_terminateGuard = std::make_unique<TerminateGuard>(TerminateGuard::Services{
        [this] { return m_app.navigationBlockedReason(); },
        &m_app.editorSession(),
        [this](const std::string& reason) {
            QMessageBox box(QMessageBox::Information, studioTitle(), QString::fromLatin1(TerminateGuard::kPleaseWait),
                            QMessageBox::Ok, m_studio);
            box.setObjectName(QStringLiteral("pleaseWaitBeforeQuitting"));
            box.setTextFormat(Qt::PlainText);
            box.setInformativeText(QString::fromStdString(reason));
            box.exec();
        },
        [] { QCoreApplication::quit(); },
    });
}

VorlaneApp::~VorlaneApp() { tearDown(); }

void VorlaneApp::tearDown() {
    // One order, each step before what it may still reach: the dialogs, the windows (with the
    // editor screen and its sheets), then the view models. The engines and stores (the shared
    // state) and the widgets' application go after this object, in the entry.
    QuitDialogs::closeDialogs();
    GenerationSettingsWindowController::closeShared();
    delete m_settings.data();
    m_tray.reset();
    m_trayPanel.reset();
    m_trayModel.reset();
    delete m_studio.data();
    m_app.studioWindow().setWindow({});
    m_menuBar = nullptr;
    m_diagnostics.reset();
    m_projectFlows.reset();
    m_model.reset();
}

std::optional<int> VorlaneApp::claimInstance(Options& options) {
    if (options.instance || !options.instanceFolder) return std::nullopt;
    const std::vector<OpenArgument> files = OpenRequests::fileArguments(options.arguments, options.workingFolder);
    OpenMessage request;
    if (!files.empty()) request.file = files.front().file;
    request.newRecording = OpenRequests::asksForNewRecording(options.arguments);
    auto instance = std::make_shared<SingleInstance>(*options.instanceFolder);
    if (instance->start(request) == SingleInstance::Role::forwarded) {
        if (!files.empty() && !files.front().file) {
            std::fprintf(stderr, "vorlane: %s\n", files.front().refusal.c_str());
            return 1;
        }
        return 0;
    }
    options.instance = std::move(instance);
    return std::nullopt;
}

std::optional<int> VorlaneApp::start() {
    if (auto status = claimInstance(m_options)) return status;
    const std::vector<OpenArgument> files = OpenRequests::fileArguments(m_options.arguments, m_options.workingFolder);
    const std::optional<OpenArgument> first = files.empty() ? std::nullopt : std::optional(files.front());
    if (m_options.instance)
        connect(m_options.instance.get(), &SingleInstance::openRequested, this, [this](const OpenMessage& message) {
            m_app.studioWindow().bringToFront();
            if (message.file) open(OpenArgument{message.file->string(), message.file, {}});
            else if (message.newRecording) m_app.startNewRecording();
        });

    QApplication::setQuitOnLastWindowClosed(false);
    // The desktop's name for the program: its launcher and its icon in the icon theme (the one
    // compiled in when the theme has none, as for a program run from its build folder).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vorlane.Vorlane"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.vorlane.Vorlane"),
                                                 QIcon(QStringLiteral(":/application/org.vorlane.Vorlane.svg"))));
    // The stored appearance before the first window paints.
    if (auto stored = m_defaults.string(kAppearanceKey)) AppearanceState::instance().setStoredPreference(*stored);
    DesignTheme::install(m_application);
    installQtTranslations();
    installTrayTranslation();
    connect(&m_languageManager, &AppLanguageManager::refreshIDChanged, this, [this] {
        installQtTranslations();
        retitle();
    });

    buildStudioWindow();
    if (m_options.exitAfterFirstPaint)
        connect(m_studio, &StudioMainWindow::firstPainted, this, [] {
            std::fputs("first-paint\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    if (first) open(*first);
    m_studio->show();
    if (!first && OpenRequests::asksForNewRecording(m_options.arguments)) m_app.startNewRecording();
    return std::nullopt;
}

void VorlaneApp::buildStudioWindow() {
    // The application's editor session speaks through alerts over this window unless the entry gave
    // it services of its own.
    static SessionServices* sessionServices = nullptr;
    m_studio = new StudioMainWindow;
    // The application reaches its studio window through this, never by looking for it.
    m_app.studioWindow().setWindow(StudioWindow::Window{
        [window = QPointer<StudioMainWindow>(m_studio)] {
            if (!window) return;
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window->show();
            window->raise();
            window->activateWindow();
        },
        [window = QPointer<StudioMainWindow>(m_studio)] {
            if (window) window->hide();
        },
    });
    if (&m_app.editorSession() == &EditorSession::shared() && !sessionServices) {
        sessionServices = new SessionServices(m_studio);
        EditorSession::shared().setServices(
            EditorSession::Services{&sessionServices->scheduler, &sessionServices->dialogs,
                                    [&app = m_app] { return app.navigationBlockedReason(); }});
    }

    m_menuBar = new StudioMenuBar(*m_studio->menuBar(), *m_updateController, [this](MenuCommand command) { perform(command); }, m_studio);
    auto refreshMenus = [this] { m_menuBar->setState(menuState()); };
    connect(&m_app, &AppState::changed, m_menuBar, refreshMenus);
    connect(m_updateController.get(), &UpdateController::canCheckForUpdatesChanged, m_menuBar, refreshMenus);
    refreshMenus();

    if (m_options.hostingTests) {
        auto* label = new QLabel(QStringLiteral("Running Tessary's tests"));
        label->setObjectName(QStringLiteral("testHost"));
        label->setContentsMargins(40, 40, 40, 40);
        label->setAlignment(Qt::AlignCenter);
        m_studio->setCentralWidget(label);
    } else {
        m_model = std::make_unique<StudioContentModel>(m_app, m_defaults, m_options.flows);
        StudioServices services;
        services.makeEditor = m_options.makeEditor;
        if (m_options.projectManager && m_options.packageManager && m_options.recoveryStore) {
            m_projectFlows = std::make_unique<StudioProjectFlows>(m_app, *m_options.projectManager, *m_options.packageManager,
                                                                  *m_options.recoveryStore, *m_model, BuildInfo::current().version);
            m_model->setFlows(m_projectFlows->flows());
            m_studioViewModel = std::make_unique<StudioViewModel>(m_projectFlows.get());
            services.projects = m_studioViewModel.get();
        }
        services.pickers = studioPickers();
        services.showSettings = [this] { showSettings(false); };
        services.mirroringRequirementsURL = QString::fromStdString(
            m_defaults.string(kMirroringRequirementsKey).value_or(kDefaultMirroringRequirements));
        services.makePermissionSetup = [this](QDialog& sheet) -> QWidget* {
            PermissionWizardViewModel::Services wizard;
            wizard.probeScreenAccess = m_options.screenAccessProbe;
            wizard.relaunch = m_options.relaunchResumingSetup;
            QPointer<QDialog> owner(&sheet);
            wizard.explainRequirement = [owner](PermissionStep step) {
                QMessageBox::information(owner, QString::fromStdString(permissionStepTitle(step)),
                                         QString::fromStdString(PermissionsManager::requirement(permissionOf(step))));
            };
            return new PermissionSetupWizardView(
                m_app.permissionsManager(), std::move(wizard), [owner] { if (owner) owner->accept(); },
                [owner] { if (owner) owner->reject(); });
        };
        auto* root = new LocalizedRootView(m_languageManager, [this, services] { return new ContentView(*m_model, services); });
        m_studio->setCentralWidget(root);
    }
    new EditorWindowProtection(*m_studio, m_app.editorSession());
    if (m_options.trayIcon && !m_options.hostingTests) {
        MenuBarPanel::Services tray;
        tray.quit = [this] { quit(); };
        m_trayModel = std::make_unique<MenuBarModel>(m_app, m_defaults);
        m_trayPanel = std::make_unique<MenuBarPanel>(*m_trayModel, std::move(tray));
        m_tray = std::make_unique<MenuBarLabel>(*m_trayModel, m_trayPanel.get());
        if (!m_tray->install()) Log::ui().info("The desktop has no system tray: Tessary's tray item is left out");
    }
    connect(m_studio, &StudioMainWindow::closed, this, [this] {
        if (!m_app.studioWindow().isHiddenForCapture()) QCoreApplication::quit();
    });
}

MenuState VorlaneApp::menuState() const {
    MenuState state;
    state.hasProject = m_app.navigation().currentProject().has_value();
    state.canUndo = m_app.navigation().canUndo();
    state.canRedo = m_app.navigation().canRedo();
    state.isRecording = m_app.recording().isRecording();
    state.showCaptureToolbar = m_app.navigation().showCaptureToolbar();
    state.canCheckForUpdates = m_updateController->canCheckForUpdates();
    if (!m_options.restart) state.unavailable.insert(MenuCommand::restart);
    return state;
}

void VorlaneApp::perform(MenuCommand command) {
    AppNotifications& hub = m_app.notifications();
    switch (command) {
    case MenuCommand::newRecording: m_app.startNewRecording(); return;
    case MenuCommand::openVideo: openVideoFile(); return;
    case MenuCommand::openProject: openProjectFile(); return;
    case MenuCommand::toggleRecording: m_app.toggleRecording(); return;
    case MenuCommand::saveProjectAs: hub.post(AppNotifications::Name::editorSaveAs); return;
    case MenuCommand::settings: showSettings(false); return;
    case MenuCommand::about: showSettings(true); return;
    case MenuCommand::quit: quit(); return;
    case MenuCommand::undo: hub.post(AppNotifications::Name::editorUndo); return;
    case MenuCommand::redo: hub.post(AppNotifications::Name::editorRedo); return;
    case MenuCommand::copy: hub.post(AppNotifications::Name::editorCopy); return;
    case MenuCommand::paste: hub.post(AppNotifications::Name::editorPaste); return;
    case MenuCommand::duplicate: hub.post(AppNotifications::Name::editorDuplicate); return;
    case MenuCommand::keyboardShortcuts: hub.post(AppNotifications::Name::showKeyboardShortcuts); return;
    case MenuCommand::exportDiagnostics:
        if (!m_diagnostics) {
            AppDiagnostics::SummarySources sources;
            sources.permissions = &m_app.permissionsManager();
            sources.displays = connectedDisplays;
            sources.screenAccessProbe = m_options.screenAccessProbe;
            m_diagnostics = std::make_unique<DiagnosticsExporter>(
                sources, DiagnosticsExporter::Steps{diagnosticsExportSteps(m_studio, m_options.supportAddress), {}});
        }
        m_diagnostics->exportDiagnostics();
        return;
    case MenuCommand::contactSupport: contactSupport(); return;
    case MenuCommand::restart:
        if (m_options.restart) m_options.restart();
        return;
    case MenuCommand::cut:
    case MenuCommand::selectAll:
    case MenuCommand::checkForUpdates: return;   // the menu bar and the update item act themselves
    }
}

studio::StudioPickers VorlaneApp::studioPickers() {
    studio::StudioPickers pickers;
    const auto pickVideo = [this](bool reel) -> std::optional<std::filesystem::path> {
        std::unique_ptr<QFileDialog> dialog(makeOpenVideoDialog(m_studio));
        if (reel) {
            dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Create Reel"));
            dialog->setWindowTitle(QStringLiteral("Choose a phone video or screen recording saved on this computer."));
        }
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
        return std::filesystem::path(dialog->selectedFiles().front().toStdString());
    };
    pickers.chooseVideo = [pickVideo] { return pickVideo(false); };
    pickers.chooseReelVideo = [pickVideo] { return pickVideo(true); };
    pickers.chooseProject = [this]() -> std::optional<std::filesystem::path> {
        OpenProjectDialog dialog(m_studio);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.chosenPackage();
    };
    return pickers;
}

void VorlaneApp::openVideoFile() {
    std::unique_ptr<QFileDialog> dialog(makeOpenVideoDialog(m_studio));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
    m_app.notifications().postOpenVideoFile(dialog->selectedFiles().front());
}

void VorlaneApp::openProjectFile() {
    OpenProjectDialog dialog(m_studio);
    if (dialog.exec() != QDialog::Accepted || !dialog.chosenPackage()) return;
    m_app.notifications().postOpenProjectFile(QString::fromStdString(dialog.chosenPackage()->string()));
}

void VorlaneApp::contactSupport() {
    std::string address = m_options.supportAddress;
    if (address.empty()) address = m_defaults.string(kSupportAddressKey).value_or("");
    const auto link = MenuCommands::supportMailLink(address);
    if (!link) {
        QMessageBox box(QMessageBox::Information, studioTitle(),
                        QString::fromStdString(L10n::string("app.support.no_address", "No support address is set for this copy of Tessary.")),
                        QMessageBox::Ok, m_studio);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(*link), QUrl::StrictMode));
}

void VorlaneApp::open(const OpenArgument& request) {
    std::optional<std::string> problem;
    if (!request.file) problem = request.refusal;
    else problem = OpenRequests::problem(*request.file);
    if (problem) {
        Log::project().error("Refused to open a file: %@", *problem);
        // Shown once the window is on screen.
        QTimer::singleShot(0, this, [this, text = *problem] { m_app.navigation().setErrorMessage(text); });
        return;
    }
    m_app.setPendingOpenURL(*request.file);
}

void VorlaneApp::quit() {
    if (m_options.quit) {
        m_options.quit();
        return;
    }
    if (auto reason = m_app.navigationBlockedReason()) {
        QMessageBox box(QMessageBox::Information, studioTitle(), QString::fromLatin1(TerminateGuard::kPleaseWait), QMessageBox::Ok, m_studio);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(QString::fromStdString(*reason));
        box.exec();
        return;
    }
    QuitDialogs::closeSheets();
    QTimer::singleShot(0, this, &VorlaneApp::requestTermination);
}

void VorlaneApp::requestTermination() { m_terminateGuard->requestTermination(); }

void VorlaneApp::showSettings(bool about) {
    if (!m_settings) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("settings"));
        window->setWindowTitle(settingsTitle());
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new LocalizedRootView(m_languageManager, [this] {
            GeneralSettingsView::Services services;
            services.languageManager = &m_languageManager;
            services.appearance = [this] { return AppearanceState::instance().storedPreference(); };
            services.setAppearance = [this](const std::string& value) {
                m_defaults.setString(kAppearanceKey, value);
                AppearanceState::instance().setStoredPreference(value);
            };
            services.confirmLeaving = [this](std::function<void(bool)> done) { m_app.editorSession().confirmLeaving(std::move(done)); };
            services.version = BuildInfo::current().version;
            services.hasRecordingHotkey = hasRecordingHotkey();
            return new GeneralSettingsView(std::move(services));
        }));
        window->setFixedSize(GeneralSettingsView::kWidth, GeneralSettingsView::kHeight);
        m_settings = window;
    }
    if (auto* tabs = m_settings->findChild<GeneralSettingsView*>()) tabs->setCurrentIndex(about ? 1 : 0);
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void VorlaneApp::retitle() {
    if (m_studio) m_studio->setWindowTitle(studioTitle());
    if (m_settings) m_settings->setWindowTitle(settingsTitle());
    if (m_menuBar) m_menuBar->retitle();
}

void VorlaneApp::installTrayTranslation() {
    // The tray's labels are their English texts, looked up in the system's language: the tray
    // stays outside the in-app language choice.
    if (m_trayTranslator) return;
    m_trayTranslator = new StringTableTranslator(MenuBarPanel::kTranslationContext,
                                                 m_languageManager.systemStringTable().value_or(StringTable{}), this);
    QCoreApplication::installTranslator(m_trayTranslator);
}

void VorlaneApp::installQtTranslations() {
    // Qt's own texts (the file dialogs' buttons, the standard buttons) follow the in-app language.
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator);
        delete m_qtTranslator;
        m_qtTranslator = nullptr;
    }
    auto* translator = new QTranslator(this);
    if (translator->load(m_languageManager.locale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        m_qtTranslator = translator;
    } else {
        delete translator;
    }
}

}  // namespace vorlane
