#pragma once

// A small project on disk for the editor screen (a two-second movie the ffmpeg program wrote, in
// an EditorSamplePackage), and the editor screen on it with the program's own engines and stores (user defaults, recent list and
// recovery drafts in a private folder).

#include "DesignSystem/DesignTheme.h"
#include "EditorSamplePackage.h"
#include "Platform/UserDefaults.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectManager.h"
#include "Project/Managers/ProjectRecoveryStore.h"
#include "ViewModels/EditorViewModel.h"
#include "Views/Editor/EditorMainView.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"
#include "support/OpenedProject.h"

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

// "<name>.vorlane" in `parent`, holding a `seconds`-long 320×180 movie the ffmpeg program made.
inline EditorSamplePackage makeMoviePackage(const fs::path& parent, const std::string& name, double seconds = 2) {
    const fs::path movie = parent / "sources" / "screen.mp4";
    fs::create_directories(movie.parent_path());
    const std::string made = makeMediaWithFfmpeg(
        movie, {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=" + std::to_string(seconds)},
        {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "15"});
    EXPECT_EQ(made, "");
    return makeEditorSamplePackage(parent, name, movie, {320, 180}, 30, seconds);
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
        EditorSamplePackage sample = makeMoviePackage(folder.path(), name);
        project = std::move(sample.project);
        package = std::move(sample.package);
    }

    std::unique_ptr<EditorViewModel> viewModel(EditorAppState* appState = nullptr) {
        EditorViewModel::Environment environment{manager, ProjectRecoveryStore(drafts, PackageManager::shared()), defaults, appState, {}, {}};
        return std::make_unique<EditorViewModel>(testsupport::openedProject(project, package), std::nullopt,
                                                 std::move(environment));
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
