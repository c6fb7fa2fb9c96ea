// The editor screen in a window of its own, for checking it on the test desktop with xdotool and
// screenshots until the program's entry opens projects itself:
//   vorlane-editor-window --make-sample FOLDER [--camera] [--microphone] [--seconds N]
//                                                makes FOLDER/Sample.vorlane (a movie of N s, 10 by default;
//                                                with --camera also a camera recording, with --microphone a
//                                                440 Hz narration) and prints its path
//   vorlane-editor-window PACKAGE                shows the editor on PACKAGE in a 1280×820 window "Tessary"
// Ctrl+Shift+S and Ctrl+Z post the save-as and undo notifications as the program's menu commands do.

#include "App/State/AppLanguageManager.h"
#include "App/State/AppNotifications.h"
#include "App/State/NavigationState.h"
#include "DesignSystem/DesignTheme.h"
#include "Platform/StandardFolders.h"
#include "Platform/UserDefaults.h"
#include "Project/Managers/GenerationSettingsManager.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/PresetManager.h"
#include "Project/Managers/ProjectManager.h"
#include "Project/Managers/ProjectRecoveryStore.h"
#include "ViewModels/EditorSession.h"
#include "ViewModels/EditorViewModel.h"
#include "Views/Editor/EditorMainView.h"
#include "Views/Settings/GenerationSettingsWindow.h"
#include "Voice/VoiceServiceSettings.h"
#include "support/FfmpegProgram.h"
#include "Views/Editor/EditorSamplePackage.h"

#include <QApplication>
#include <QShortcut>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

int makeSample(const fs::path& folder, bool withCamera, bool withMicrophone, int seconds) {
    fs::create_directories(folder);
    std::optional<fs::path> microphone;
    if (withMicrophone) {
        microphone = folder / "sample-microphone.m4a";
        const std::string sound = testsupport::makeMediaWithFfmpeg(
            *microphone, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds)}, {"-c:a", "aac"});
        if (!sound.empty()) {
            std::fprintf(stderr, "%s\n", sound.c_str());
            return 1;
        }
    }
    const fs::path movie = folder / "sample-source.mp4";
    const std::string made = testsupport::makeMediaWithFfmpeg(
        movie, {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=" + std::to_string(seconds)},
        {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "30"});
    if (!made.empty()) {
        std::fprintf(stderr, "%s\n", made.c_str());
        return 1;
    }
    auto sample = testsupport::makeEditorSamplePackage(folder, "Sample", movie, {1280, 720}, 30, seconds, microphone);
    if (withCamera) {
        const std::string camera = testsupport::makeMediaWithFfmpeg(
            sample.package / "camera.mp4", {"-f", "lavfi", "-i", "smptebars=size=320x240:rate=30:duration=" + std::to_string(seconds)},
            {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"});
        if (!camera.empty()) {
            std::fprintf(stderr, "%s\n", camera.c_str());
            return 1;
        }
        sample.project.media.webcamRelativePath = "camera.mp4";
        sample.project.media.resolveURLs(sample.package);
        std::ofstream(sample.package / "project.json") << sample.project.encodeToJSON();
    }
    std::printf("%s\n", sample.package.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--make-sample") {
        bool camera = false;
        bool microphone = false;
        int seconds = 10;
        for (int i = 3; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--camera") {
                camera = true;
            } else if (option == "--microphone") {
                microphone = true;
            } else if (option == "--seconds" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
                seconds = std::atoi(argv[++i]);
            } else {
                std::fprintf(stderr, "unknown option %s\n", option.c_str());
                return 2;
            }
        }
        return makeSample(argv[2], camera, microphone, seconds);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PACKAGE | --make-sample FOLDER [--camera] [--microphone] [--seconds N]\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    DesignTheme::install(application);
    // This program is its own composition root: it makes the stores the program would hand down.
    ProjectManager manager(UserDefaults::standard(), PackageManager::shared());
    std::optional<OpenProject> loaded;
    std::string failure;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            loaded = co_await manager.load(argv[1]);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }());
    if (!loaded) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], failure.c_str());
        return 1;
    }
    NavigationState navigation;
    navigation.openProject(*loaded);   // what the generation settings window edits
    AppNotifications notifications;
    EditorSession session;
    EditorMainView::Context context;
    context.navigation = &navigation;
    context.notifications = &notifications;
    context.session = &session;
    // This program is its own composition root: the application's stores, as the program has them.
    UserDefaults& defaults = UserDefaults::standard();
    EditorViewModel::Environment environment{manager,
                                             ProjectRecoveryStore(StandardFolders::recoveryDrafts(), PackageManager::shared()),
                                             defaults, nullptr, {}, {}, &PresetManager::shared(), {}};
    environment.voiceService = [&defaults] { return VoiceServiceSettings::makeClient(defaults, HttpSession::shared()); };
    environment.defaultGenerationSettings = [] { return GenerationSettingsManager::shared().settings(); };
    auto viewModel = std::make_unique<EditorViewModel>(*loaded, std::nullopt, std::move(environment));
    context.generationSettings = &GenerationSettingsManager::shared();
    context.showGenerationSettings = [&] {
        static AppLanguageManager* const languages =
            new AppLanguageManager(UserDefaults::standard(), LocalizationBundle::main());
        GenerationSettingsWindowController::shared({languages, &GenerationSettingsManager::shared(),
                                                    &navigation, &notifications})
            .showWindow();
    };
    EditorMainView screen(std::move(viewModel), false, context);
    screen.setWindowTitle("Tessary");
    QShortcut saveAs(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &screen);
    QObject::connect(&saveAs, &QShortcut::activated, &notifications, [&] { notifications.post(AppNotifications::Name::editorSaveAs); });
    QShortcut undo(QKeySequence(Qt::CTRL | Qt::Key_Z), &screen);
    QObject::connect(&undo, &QShortcut::activated, &notifications, [&] { notifications.post(AppNotifications::Name::editorUndo); });
    screen.resize(1280, 820);
    screen.show();
    return application.exec();
}
