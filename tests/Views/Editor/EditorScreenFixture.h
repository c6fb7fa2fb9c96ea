#pragma once

// A small project on disk for the editor screen: a package made from a two-second movie that the
// ffmpeg program wrote and a synthetic take's recorded input, no sound and no camera; and the
// editor screen on it with the program's own engines and stores (user defaults, recent list and
// recovery drafts in a private folder).

#include "DesignSystem/DesignTheme.h"
#include "Platform/UserDefaults.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectManager.h"
#include "Project/Managers/ProjectRecoveryStore.h"
#include "ViewModels/EditorViewModel.h"
#include "Views/Editor/EditorMainView.h"
#include "support/FfmpegProgram.h"
#include "support/SyntheticTake.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace vorlane::testsupport {

namespace fs = std::filesystem;

inline QApplication& editorApplication() {
    static QApplication* const app = [] {
        static int argc = 1;
        static char name[] = "views_editor_tests";
        static char* argv[] = {name, nullptr};
        auto* application = new QApplication(argc, argv);
        DesignTheme::install(*application);
        return application;
    }();
    return *app;
}

inline std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "<name>.vorlane" in `parent`, holding a `seconds`-long 320×180 movie.
inline std::pair<VorlaneProject, fs::path> makeMoviePackage(const fs::path& parent, const std::string& name,
                                                            double seconds = 2) {
    const fs::path sources = parent / "sources";
    fs::create_directories(sources);
    const fs::path movie = sources / "screen.mp4";
    const std::string made = makeMediaWithFfmpeg(
        movie, {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=" + std::to_string(seconds)},
        {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "15"});
    EXPECT_EQ(made, "");
    const MouseRecording take = makeSyntheticTake({.durationSeconds = seconds});
    TakePackageRequest request;
    request.name = name;
    request.videoURL = movie;
    request.mouseRecording = &take;
    request.captureMeta = syntheticCaptureMeta();
    request.parentFolder = parent;
    request.appVersion = "0.1.0";
    const PackageInfo info = PackageManager::shared().createPackageV4(request);
    MediaAsset media;
    media.videoRelativePath = info.videoRelativePath;
    media.mouseDataRelativePath = info.mouseDataRelativePath;
    media.pixelSize = {320, 180};
    media.frameRate = 30;
    media.duration = seconds;
    media.resolveURLs(info.packageURL);
    CursorTrackV2 cursor;
    cursor.id = Uuid::random();
    cursor.name = "Cursor";
    Timeline timeline({AnySegmentTrack::camera(CameraTrack{Uuid::random(), "Zoom", true, {}}),
                       AnySegmentTrack::cursor(std::move(cursor)),
                       AnySegmentTrack::keystroke(KeystrokeTrackV2{Uuid::random(), "Keystroke", true, {}})},
                      seconds);
    VorlaneProject project = VorlaneProject::make(name, media, syntheticCaptureMeta(), std::move(timeline),
                                                  RenderSettings::newProject());
    project.interop = info.interop;
    return {project, info.packageURL};
}

struct EditorScreenFixture {
    TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.conf"};
    ProjectManager manager{defaults, PackageManager::shared()};
    fs::path drafts = folder.path() / "Recovery";
    fs::path package;
    VorlaneProject project;

    explicit EditorScreenFixture(const std::string& name = "Demo") {
        editorApplication();
        std::tie(project, package) = makeMoviePackage(folder.path(), name);
        std::ofstream(package / "project.json") << project.encodeToJSON();
    }

    std::unique_ptr<EditorViewModel> viewModel(EditorAppState* appState = nullptr) {
        EditorViewModel::Environment environment{manager, ProjectRecoveryStore(drafts), defaults, appState, {}, {}};
        return std::make_unique<EditorViewModel>(project, package, std::nullopt, std::move(environment));
    }

    // The screen shown at 1280×820, its set-up finished.
    std::unique_ptr<EditorMainView> screen(EditorMainView::Context context = {}, bool autoGenerate = false) {
        auto view = std::make_unique<EditorMainView>(viewModel(), autoGenerate, std::move(context));
        view->resize(1280, 820);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->viewModel().isLoading(); }, 20000));
        return view;
    }
};

template <class T> T* child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

}  // namespace vorlane::testsupport
