#pragma once

// A project for the export sheet's view model (a movie the ffmpeg program made, or none for tests
// of the form alone), the editor's export engine posting to the main thread, and a wait that runs
// the event loop.

#include "Project/VorlaneProject.h"
#include "Render/Export/ExportEngine.h"
#include "ViewModels/Export/ExportSheetViewModel.h"
#include "support/FfmpegMovie.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>

#include <functional>
#include <memory>

namespace vorlane::testsupport {

inline QCoreApplication& exportSheetApplication() {
    static int argc = 1;
    static char name[] = "viewmodels_export_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

inline bool runEventsUntil(const std::function<bool()>& done, int milliseconds = 30000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A project of `seconds` over a `width`×`height` source; no file behind it.
inline VorlaneProject exportSheetProject(double seconds = 60, Size source = {1920, 1080},
                                         RenderSettings settings = RenderSettings::newProject(),
                                         std::string name = "Demo") {
    MediaAsset media = movieMedia("/nonexistent/recording.mov", source, 30, seconds);
    return VorlaneProject::make(std::move(name), media, CaptureMeta::forImportedVideo(source),
                                Timeline({}, seconds), std::move(settings));
}

struct ExportSheetFixture {
    ExportEngine engine{[](std::function<void()> action) {
        QMetaObject::invokeMethod(&exportSheetApplication(), std::move(action), Qt::QueuedConnection);
    }};

    ExportSheetFixture() { exportSheetApplication(); }

    std::unique_ptr<ExportSheetViewModel> sheet(VorlaneProject project) {
        return std::make_unique<ExportSheetViewModel>(std::move(project), engine, nullptr);
    }
};

// A one-second 320×240 movie made by the ffmpeg program, in a project exported as H.264.
struct ExportRunFixture : ExportSheetFixture {
    TemporaryFolder folder;
    std::filesystem::path out = folder.path() / "out";
    VorlaneProject project;

    explicit ExportRunFixture(double seconds = 1) {
        std::filesystem::create_directories(out);
        const MediaAsset media =
            makeFfmpegMovie(folder.path() / "recording.mov", {.width = 320, .height = 240, .seconds = seconds});
        RenderSettings settings;
        settings.codec = VideoCodec::h264;
        settings.quality = ExportQuality::medium;
        project = VorlaneProject::make("Run", media, CaptureMeta::forImportedVideo(media.pixelSize),
                                       Timeline({}, seconds), settings);
    }

    // Names in the output folder, hidden ones included.
    std::vector<std::string> leftInOut() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
        return names;
    }
};

}  // namespace vorlane::testsupport
