#include "App/Studio/StudioContentModel.h"
#include "App/Studio/StudioProjectFlows.h"
#include "App/Studio/StudioViewModel.h"
#include "AppFixtures.h"

#include "Project/Managers/EventStreamLoader.h"
#include "Project/Managers/ProjectManager.h"
#include "Render/Export/ExportEngine.h"
#include "ViewModels/EditorViewModel.h"
#include "ViewModels/EnginePreview.h"
#include "support/EditorModelAccess.h"
#include "support/FfmpegMovie.h"
#include "support/SamplePackage.h"
#include "support/SyntheticTake.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace vorlane;
using namespace vorlane::apptest;
namespace fs = std::filesystem;

namespace {

// A video made once for the whole test program (ffmpeg takes its time on a busy machine): 2 s at
// 2 fps, as a take of a still screen declares itself.
const Path& stillScreenVideo() {
    static TemporaryFolder* const folder = new TemporaryFolder;
    static const Path made = [] {
        const Path file = folder->path() / "still.mp4";
        testsupport::FfmpegMovie movie;
        movie.frameRate = 2;
        testsupport::makeFfmpegMovie(file, movie);
        return file;
    }();
    return made;
}

// The flows over real storage in a temporary folder: the project manager's recent list, the
// package manager and a recovery folder, with every alert noted.
struct FlowsHarness {
    AppHarness h;
    ProjectManager projects{h.defaults, PackageManager::shared()};
    Path recoveryFolder = h.folder.path() / "Recovery";
    StudioContentModel model{*h, h.defaults, {}};
    StudioProjectFlows flows{*h, projects, PackageManager::shared(), ProjectRecoveryStore(recoveryFolder, PackageManager::shared()), model, "9.9"};
    std::vector<std::string> alerts;
    std::function<void()> retry;

    FlowsHarness() {
        model.setFlows(flows.flows());
        QObject::connect(&model, &StudioContentModel::errorAlertRequested,
                         [this](const QString& message) { alerts.push_back(message.toStdString()); });
        QObject::connect(&model, &StudioContentModel::retryableErrorRequested,
                         [this](const QString& message, std::function<void()> again) {
                             alerts.push_back(message.toStdString());
                             retry = std::move(again);
                         });
    }
    NavigationState& navigation() { return h->navigation(); }
    Path folder() const { return h.folder.path(); }
    // Runs a flow to its end.
    void run(QCoro::Task<void> task) {
        auto result = runTask(std::move(task));
        ASSERT_FALSE(result.error);
        runUntil([this] { return !h->isCreatingProject(); });
    }
    // A take of the still-screen video (or, without `realVideo`, of a file no decoder reads) is
    // stopped; the window's trigger makes its project at once, and this waits for the end.
    void finishTake(bool realVideo = true, const std::function<void()>& during = {}) {
        h.take.screenVideo = realVideo ? std::optional<Path>(stillScreenVideo()) : std::nullopt;
        h.startTake();
        if (during) during();
        runTask(h->stopRecording());
        ASSERT_TRUE(h->recording().lastRecordingURL());
        waitForProject();
    }
    void waitForProject() {
        ASSERT_TRUE(runUntil([this] { return !h->isCreatingProject() && !navigation().showEditor(); }, 20s));
        drainEvents();
    }
};

std::vector<std::string> packagesIn(const Path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".vorlane") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

// MARK: - Importing and opening

// An import next to an existing package takes the next free name, leaves the old package alone and
// opens the new one in a fresh session; a file that is no video leaves nothing behind.
TEST(StudioProjectFlows, ImportMakesThePackageBesideTheVideoOrNothing) {
    FlowsHarness f;
    const Path videos = f.folder() / "videos";
    fs::create_directories(videos / "Clip.vorlane");
    std::ofstream(videos / "Clip.vorlane" / "keep") << "old";
    fs::copy_file(stillScreenVideo(), videos / "Clip.mp4");
    f.model.setRecoveryRevision(7);
    f.h->setGenerateRecordingOnOpen(true);
    const Uuid before = f.navigation().editorSessionID();

    f.run(f.flows.openVideo(videos / "Clip.mp4", std::nullopt));
    EXPECT_TRUE(f.alerts.empty()) << f.alerts.front();
    EXPECT_EQ(packagesIn(videos), (std::vector<std::string>{"Clip (2).vorlane", "Clip.vorlane"}));
    EXPECT_TRUE(fs::exists(videos / "Clip.vorlane" / "keep"));
    EXPECT_TRUE(fs::exists(videos / "Clip (2).vorlane" / "project.json"));
    ASSERT_TRUE(f.navigation().currentProject());
    EXPECT_EQ(f.navigation().currentProjectURL(), videos / "Clip (2).vorlane");
    EXPECT_NE(f.navigation().editorSessionID(), before);
    EXPECT_EQ(f.model.recoveryRevision(), std::nullopt);
    EXPECT_FALSE(f.h->generateRecordingOnOpen());
    EXPECT_FALSE(f.h->isCreatingProject());
    ASSERT_EQ(f.projects.recentProjects().size(), 1u);

    // A text file dressed as a video: the import's alert, no package, the open project stays.
    std::ofstream(videos / "notes.mp4") << "not a movie";
    const auto open = f.navigation().currentProjectURL();
    f.run(f.flows.openVideo(videos / "notes.mp4", std::nullopt));
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_TRUE(startsWith(f.alerts[0], "Failed to open video: ")) << f.alerts[0];
    EXPECT_EQ(packagesIn(videos), (std::vector<std::string>{"Clip (2).vorlane", "Clip.vorlane"}));
    EXPECT_EQ(f.navigation().currentProjectURL(), open);
    EXPECT_FALSE(f.h->isCreatingProject());
}

// Opening: any letter case of the extension; another format version and another extension are said
// with the loader's own words; a pending request for a text file is tried as a video.
TEST(StudioProjectFlows, OpenProjectAndItsErrors) {
    FlowsHarness f;
    const testsupport::SamplePackage sample = testsupport::makeSamplePackage(f.folder() / "p", {.name = "X"});
    const Path upper = f.folder() / "p" / "X.VORLANE";
    fs::rename(sample.info.packageURL, upper);

    f.run(f.flows.openProject(upper));
    EXPECT_TRUE(f.alerts.empty()) << f.alerts.front();
    EXPECT_EQ(f.navigation().currentProjectURL(), upper);
    ASSERT_TRUE(f.navigation().currentProject());
    EXPECT_EQ(f.navigation().currentProject()->project.id, sample.project.id);

    // The same package again: a new session.
    const Uuid first = f.navigation().editorSessionID();
    f.run(f.flows.openProject(upper));
    EXPECT_NE(f.navigation().editorSessionID(), first);

    const Path old = f.folder() / "old.vorlane";
    fs::create_directories(old);
    std::ofstream(old / "project.json") << R"({"version": 4, "name": "Old"})";
    f.run(f.flows.openProject(old));
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_EQ(f.alerts[0], "Failed to open project: Unsupported project version: 4. Please create a new project.");
    EXPECT_EQ(f.navigation().currentProjectURL(), upper) << "the open project stays";

    std::ofstream(f.folder() / "readme.txt") << "text";
    f.h->setPendingOpenURL(f.folder() / "readme.txt");
    ASSERT_TRUE(runUntil([&] { return f.alerts.size() == 2 && !f.h->isCreatingProject(); }, 10s));
    EXPECT_TRUE(startsWith(f.alerts[1], "Failed to open video: ")) << f.alerts[1];
    EXPECT_EQ(f.h->pendingOpenURL(), std::nullopt);
    EXPECT_EQ(f.alerts.size(), 2u) << "the pending file is handled once";
}

// Two requests in one turn: the first takes the flag as the guard answers, the second is dropped.
TEST(StudioProjectFlows, TwoQuickOpensRunOne) {
    FlowsHarness f;
    const testsupport::SamplePackage sample = testsupport::makeSamplePackage(f.folder(), {.name = "Quick"});
    int sessions = 0;
    QObject::connect(&f.navigation(), &NavigationState::editorSessionIDChanged, [&] { ++sessions; });
    f.model.openProject(sample.info.packageURL);
    f.model.openProject(sample.info.packageURL);
    f.model.openVideo(stillScreenVideo());
    EXPECT_TRUE(f.h->isCreatingProject());
    ASSERT_TRUE(runUntil([&] { return !f.h->isCreatingProject(); }, 10s));
    drainEvents();
    EXPECT_EQ(sessions, 1);
    EXPECT_TRUE(f.alerts.empty());
    EXPECT_TRUE(f.h.dialogs.pleaseWait.empty()) << "dropped without a message";
}

// MARK: - The project of a take

// The package lands beside the take with its event files; the cursor's spans are applied, while the
// microphone, which this take does not record, has none and no track; the project runs at the requested rate, not at the
// 2 fps the still screen's file declares; the take's results are let go afterwards.
TEST(StudioProjectFlows, TakeBecomesAProjectBesideItsVideo) {
    FlowsHarness f;
    f.finishTake(true, [&] {
        RecordingCoordinator* take = f.h->recording().recordingCoordinator();
        ASSERT_NE(take, nullptr);
        take->setToggle(RecordingToggle::microphone, true);
        take->setToggle(RecordingToggle::cursor, true);
        std::this_thread::sleep_for(250ms);
        take->setToggle(RecordingToggle::microphone, false);
        take->setToggle(RecordingToggle::cursor, false);
    });
    RecordingState& recording = f.h->recording();
    const Path video = *recording.lastRecordingURL();
    ASSERT_TRUE(f.alerts.empty()) << f.alerts.front();
    ASSERT_TRUE(recording.lastTake());
    const FinishedTake& take = *recording.lastTake();
    ASSERT_TRUE(take.toggleSpans.count(RecordingToggle::cursor)) << "spans were recorded";
    EXPECT_FALSE(take.toggleSpans.count(RecordingToggle::microphone)) << "an input not recorded is not switched";
    const Path package = video.parent_path() / (video.stem().string() + ".vorlane");
    EXPECT_EQ(f.navigation().currentProjectURL(), package);
    EXPECT_TRUE(fs::exists(package / "project.json"));
    EXPECT_TRUE(fs::exists(package / "recording" / "recording.mouse.json") ||
                !fs::is_empty(package / "recording"));
    EXPECT_TRUE(fs::exists(video)) << "the take's own video stays";
    const VorlaneProject& project = f.navigation().currentProject()->project;
    EXPECT_EQ(project.media.frameRate, 60);
    EXPECT_EQ(project.timeline.micAudioTrack(), nullptr) << "no microphone, no track";
    const CursorTrackV2* cursor = project.timeline.cursorTrackV2();
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(std::any_of(cursor->segments.begin(), cursor->segments.end(),
                            [](const CursorSegment& s) { return !s.visible; }));
    EXPECT_TRUE(f.h->generateRecordingOnOpen());
    EXPECT_EQ(f.model.recoveryRevision(), std::nullopt);

    EXPECT_FALSE(take.mouseRecording);
    EXPECT_FALSE(take.systemAudioURL);
    EXPECT_FALSE(recording.lastCaptureTarget());
    EXPECT_EQ(recording.lastRecordingURL(), video) << "the video, spans and dates stay";
    EXPECT_FALSE(take.toggleSpans.empty());
    EXPECT_TRUE(take.recordingStartDate);
}

// A project that cannot be built removes its package, keeps the take's files and results, and
// "Try again" runs the same take once more.
TEST(StudioProjectFlows, AFailedTakeKeepsEverythingAndTryAgainSucceeds) {
    FlowsHarness f;
    f.finishTake(false);   // the probe of the package's copy fails
    RecordingState& recording = f.h->recording();
    const Path video = *recording.lastRecordingURL();
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_TRUE(startsWith(f.alerts[0], "Failed to create project: ")) << f.alerts[0];
    EXPECT_TRUE(packagesIn(video.parent_path()).empty()) << "the half-made package is gone";
    EXPECT_TRUE(fs::exists(video));
    ASSERT_TRUE(recording.lastTake());
    EXPECT_TRUE(recording.lastTake()->mouseRecording) << "the recorded input is still there to retry";
    EXPECT_TRUE(recording.lastTake()->systemAudioURL);
    EXPECT_FALSE(f.navigation().currentProject());
    ASSERT_TRUE(f.retry);

    fs::copy_file(stillScreenVideo(), video, fs::copy_options::overwrite_existing);
    f.retry();
    ASSERT_TRUE(runUntil([&] { return f.navigation().currentProject().has_value() && !f.h->isCreatingProject(); }, 20s));
    EXPECT_EQ(f.alerts.size(), 1u);
    EXPECT_EQ(packagesIn(video.parent_path()), std::vector<std::string>{video.stem().string() + ".vorlane"});
    EXPECT_FALSE(recording.lastTake()->mouseRecording);
}

// A second take after a successful first one shares nothing with it.
TEST(StudioProjectFlows, NothingOfAFirstTakeReachesTheSecond) {
    FlowsHarness f;
    f.h->capture().setMicrophoneEnabled(true);
    f.finishTake();
    ASSERT_TRUE(f.alerts.empty()) << f.alerts.front();
    EXPECT_TRUE(f.navigation().currentProject()->project.media.micAudioURL);

    f.h->capture().setMicrophoneEnabled(false);
    f.finishTake();
    ASSERT_TRUE(f.alerts.empty()) << f.alerts.front();
    EXPECT_FALSE(f.navigation().currentProject()->project.media.micAudioURL);
    EXPECT_EQ(packagesIn(f.h->recording().lastRecordingURL()->parent_path()).size(), 2u);
}

// MARK: - Recovery

// No folder: nothing listed, no alert. Drafts come newest first; an unreadable one is listed apart
// with its reason and can be discarded; a draft whose package now holds another project, or whose
// package is gone, is refused without touching anything; a sound one opens with its revision.
TEST(StudioProjectFlows, RecoveryListsDiscardsAndRestoresSafely) {
    FlowsHarness f;
    EXPECT_EQ(f.flows.refreshRecovery(), 0u);
    EXPECT_TRUE(f.alerts.empty());
    EXPECT_FALSE(fs::exists(f.recoveryFolder));

    const ProjectRecoveryStore store(f.recoveryFolder, PackageManager::shared());
    const auto a = testsupport::makeSamplePackage(f.folder() / "a", {.name = "Older"});
    const auto b = testsupport::makeSamplePackage(f.folder() / "b", {.name = "Newer"});
    const auto now = currentTimestamp();
    store.write({a.project, a.info.packageURL, 3, now - std::chrono::hours(2)});
    store.write({b.project, b.info.packageURL, 5, now});
    fs::create_directories(f.recoveryFolder);
    std::ofstream(f.recoveryFolder / (Uuid::random().toString() + ".json")) << "{broken";

    EXPECT_EQ(f.flows.refreshRecovery(), 3u);
    EXPECT_TRUE(f.alerts.empty()) << f.alerts.front();
    ASSERT_EQ(f.flows.recovery().drafts.size(), 2u);
    EXPECT_EQ(f.flows.recovery().drafts[0].project.name, "Newer");
    ASSERT_EQ(f.flows.recovery().unreadable.size(), 1u);
    EXPECT_FALSE(f.flows.recovery().unreadable[0].userDescription.empty());
    EXPECT_TRUE(f.model.showsRecoveryBanner());

    f.flows.discardUnreadable(f.flows.recovery().unreadable[0].fileName);
    EXPECT_TRUE(f.flows.recovery().unreadable.empty());
    EXPECT_EQ(f.model.recoveryDraftCount(), 2u);

    // Another project now lives where "Newer" was.
    const auto foreign = testsupport::makeSamplePackage(f.folder() / "c", {.name = "Foreign"});
    const ProjectRecoveryStore::Draft newer = f.flows.recovery().drafts[0];
    fs::remove_all(b.info.packageURL);
    fs::rename(foreign.info.packageURL, b.info.packageURL);
    EXPECT_FALSE(f.flows.restore(newer));
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_NE(f.alerts[0].find("Another project"), std::string::npos) << f.alerts[0];
    EXPECT_FALSE(f.navigation().currentProject());

    // A package whose screen video is gone: the package check or the video test says so.
    ProjectRecoveryStore::Draft older = f.flows.recovery().drafts[1];
    const Path aside = f.folder() / "aside.mov";
    fs::rename(a.info.videoURL, aside);
    EXPECT_FALSE(f.flows.restore(older));
    ASSERT_EQ(f.alerts.size(), 2u);
    EXPECT_NE(f.alerts[1].find("recording.mov"), std::string::npos) << f.alerts[1];
    EXPECT_FALSE(f.navigation().currentProject());

    // A package moved away entirely.
    ProjectRecoveryStore::Draft moved = older;
    moved.packageURL = f.folder() / "nowhere.vorlane";
    EXPECT_FALSE(f.flows.restore(moved));
    EXPECT_EQ(f.alerts.size(), 3u);

    fs::rename(aside, a.info.videoURL);
    EXPECT_TRUE(f.flows.restore(older));
    EXPECT_EQ(f.navigation().currentProjectURL(), a.info.packageURL);
    EXPECT_EQ(f.model.recoveryRevision(), 3);
    EXPECT_FALSE(f.h->generateRecordingOnOpen());
    EXPECT_FALSE(f.model.showsRecoveryBanner()) << "a project is open";
    EXPECT_EQ(f.flows.recovery().drafts.size(), 2u) << "restoring deletes no draft";

    f.flows.discard(newer.id());
    EXPECT_EQ(f.flows.recovery().drafts.size(), 1u);
}

// MARK: - One decoding per open project

namespace {

// Everything the editor does with an open project that could read its streams: edits, a smart
// generation and a zoom mode, two recovery drafts, a save and an export. Built as the program's
// editor screen builds its view model (its own preview, stores and draft store given the take).
void editGenerateDraftSaveAndExport(FlowsHarness& f, const OpenProject& open) {
    EditorViewModel::Environment environment{f.projects, ProjectRecoveryStore(f.recoveryFolder, PackageManager::shared()), f.h.defaults,
                                             nullptr, {}, {}};
    environment.makePreview = [] {
        PreviewEngine::Options options;
        options.tickAutomatically = false;
        return std::make_unique<EnginePreview>(std::move(options));
    };
    EditorViewModel editor(open, std::nullopt, std::move(environment));
    EditorModel& model = testsupport::editorModel(editor);
    EXPECT_EQ(model.recordedTake(), open.take);

    bool setUp = false;
    model.setup(false, [&] { setUp = true; });
    ASSERT_TRUE(runUntil([&] { return setUp; }, 30s)) << "the preview loads";
    ASSERT_TRUE(editor.previewEngine());
    EXPECT_EQ(editor.previewEngine()->recordedTake(), open.take) << "the preview draws the open project's take";

    for (const double speed : {1.2, 1.5, 1.0}) model.setSpeed(speed);
    model.addSegment(TrackType::keystroke, 0.2);
    model.setTrimRange(0.1, 1.9);
    model.rename("Walkthrough, edited");

    std::optional<GenerationOutcome> generated;
    model.runSmartZoomGeneration({TrackType::transform, TrackType::cursor, TrackType::keystroke},
                                 [&](GenerationOutcome outcome) { generated = outcome; });
    ASSERT_TRUE(runUntil([&] { return generated.has_value(); }, 60s));
    EXPECT_EQ(*generated, GenerationOutcome::completed);
    std::optional<GenerationOutcome> zoomed;
    model.applyZoomMode(ZoomMode::pressAndHold, [&](GenerationOutcome outcome) { zoomed = outcome; });
    ASSERT_TRUE(runUntil([&] { return zoomed.has_value(); }, 30s));
    EXPECT_EQ(*zoomed, GenerationOutcome::completed);

    for (int draft = 0; draft < 2; ++draft) {
        bool written = false;
        std::exception_ptr draftError;
        model.writeRecoveryDraft([&](std::exception_ptr error) {
            draftError = error;
            written = true;
        });
        ASSERT_TRUE(runUntil([&] { return written; }, 10s));
        EXPECT_FALSE(draftError) << "draft " << draft;
    }
    bool saved = false;
    model.saveProject([&](const EditorModel::SaveOutcome& outcome) {
        EXPECT_FALSE(outcome.error);
        saved = true;
    });
    ASSERT_TRUE(runUntil([&] { return saved; }, 10s));

    std::optional<ExportEngine::Result> exported;
    editor.exportEngine().exportVideo(model.project(), f.folder() / "walkthrough.mp4",
                                      [&](ExportEngine::Result result) { exported = std::move(result); },
                                      model.recordedTake());
    ASSERT_TRUE(runUntil([&] { return exported.has_value(); }, 120s));
    EXPECT_FALSE(exported->error);
    EXPECT_TRUE(exported->destination());
}

}  // namespace

// The recovery sheet's rows, read through the studio's view model: drafts newest first, then the
// unreadable files. A row acts on the draft as it is listed when clicked: one discarded meanwhile
// restores nothing, an unreadable one is discarded by its file name.
TEST(StudioViewModel, RecoveryRowsActOnTheDraftsAsListedNow) {
    FlowsHarness f;
    StudioViewModel studio(&f.flows);
    int changes = 0;
    QObject::connect(&studio, &StudioViewModel::recoveryChanged, [&] { ++changes; });
    const ProjectRecoveryStore store(f.recoveryFolder, PackageManager::shared());
    const auto kept = testsupport::makeSamplePackage(f.folder() / "a", {.name = "Kept"});
    const auto gone = testsupport::makeSamplePackage(f.folder() / "b", {.name = "Gone"});
    const auto now = currentTimestamp();
    store.write({kept.project, kept.info.packageURL, 3, now - std::chrono::hours(1)});
    store.write({gone.project, gone.info.packageURL, 5, now});
    const std::string brokenFile = Uuid::random().toString() + ".json";
    std::ofstream(f.recoveryFolder / brokenFile) << "{broken";
    f.flows.refreshRecovery();
    EXPECT_EQ(changes, 1);

    const std::vector<StudioViewModel::RecoveryEntry> rows = studio.recoveryEntries();
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        std::string title;
        bool restorable;
        std::optional<Timestamp> savedAt;
    } expected[] = {{"Gone", true, now}, {"Kept", true, now - std::chrono::hours(1)}, {brokenFile, false, std::nullopt}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(rows[i].title, expected[i].title);
        EXPECT_EQ(rows[i].restorable(), expected[i].restorable);
        EXPECT_EQ(rows[i].savedAt, expected[i].savedAt);
        EXPECT_EQ(rows[i].problem.empty(), expected[i].restorable) << "only an unreadable file says why";
    }

    store.discard(gone.project.id);
    f.flows.refreshRecovery();
    EXPECT_FALSE(studio.restore(rows[0])) << "discarded since the row was made";
    EXPECT_FALSE(studio.restore(rows[2])) << "an unreadable file cannot be restored";
    EXPECT_FALSE(f.navigation().currentProject());
    EXPECT_TRUE(f.alerts.empty());

    studio.discard(rows[2]);
    EXPECT_EQ(studio.recoveryEntries().size(), 1u);
    EXPECT_TRUE(fs::exists(f.recoveryFolder / (kept.project.id.toString() + ".json")));
    EXPECT_FALSE(fs::exists(f.recoveryFolder / brokenFile));

    ASSERT_TRUE(studio.restore(rows[1]));
    ASSERT_TRUE(f.navigation().currentProject());
    EXPECT_EQ(f.navigation().currentProject()->project.name, "Kept");
    EXPECT_EQ(f.model.recoveryRevision(), std::optional<int64_t>(3));
}

// The studio's open flow decodes each of a package's streams once (its check included); the editor,
// its preview, generation, the drafts, the save and the export use that take and decode none again.
TEST(OpenProjectTake, OpeningAPackageDecodesItsStreamsOnceForEverythingAfter) {
    FlowsHarness f;
    const testsupport::SamplePackage sample =
        testsupport::makeSamplePackage(f.folder() / "Projects", {.seconds = 2});
    const int streamFiles = 5;   // metadata, moves, clicks, keys, UI states

    const uint64_t before = EventStreamLoader::decodedStreamCount();
    f.run(f.flows.openProject(sample.info.packageURL));
    ASSERT_TRUE(f.navigation().currentProject());
    const OpenProject open = *f.navigation().currentProject();
    EXPECT_EQ(EventStreamLoader::decodedStreamCount() - before, uint64_t(streamFiles));
    ASSERT_TRUE(open.take && open.take->hasRecordedInput());

    editGenerateDraftSaveAndExport(f, open);
    EXPECT_EQ(EventStreamLoader::decodedStreamCount() - before, uint64_t(streamFiles))
        << "nothing after the opening decoded a stream again";
}

// A finished take's project opens with the recorded input it has in memory: no stream is read back,
// before or after, and its take is the one opening the package later gives.
TEST(OpenProjectTake, AFinishedTakeOpensFromMemoryAsItsPackageWouldOpen) {
    FlowsHarness f;
    f.h.take.input = makeSyntheticTake({.durationSeconds = 2, .capturePoints = {1920, 1080}, .scaleFactor = 1});
    // The fake sources' sound files are placeholders, which no export could read.
    f.h.take.screenFinishesSystemAudio = false;
    f.h->capture().setMicrophoneEnabled(false);

    const uint64_t before = EventStreamLoader::decodedStreamCount();
    f.finishTake();
    ASSERT_TRUE(f.alerts.empty()) << f.alerts.front();
    ASSERT_TRUE(f.navigation().currentProject());
    const OpenProject open = *f.navigation().currentProject();
    ASSERT_TRUE(open.take && open.take->hasRecordedInput());
    EXPECT_EQ(EventStreamLoader::decodedStreamCount(), before) << "the take's files were only written";

    editGenerateDraftSaveAndExport(f, open);
    EXPECT_EQ(EventStreamLoader::decodedStreamCount(), before);

    ASSERT_TRUE(open.packageURL);
    const OpenProject reopened = PackageManager::shared().open(*open.packageURL);
    EXPECT_EQ(open.take->metadata, reopened.take->metadata);
    EXPECT_EQ(open.take->rawPath, reopened.take->rawPath);
    EXPECT_EQ(open.take->buttonEvents, reopened.take->buttonEvents);
    EXPECT_EQ(open.take->smoothedPath, reopened.take->smoothedPath);
    EXPECT_EQ(open.take->smoothedFrameRate, reopened.take->smoothedFrameRate);
    ASSERT_EQ(open.take->uiStates.size(), reopened.take->uiStates.size());
    EXPECT_EQ(open.take->streams->clicks(), reopened.take->streams->clicks());
    EXPECT_EQ(open.take->streams->keyboardEvents().size(), reopened.take->streams->keyboardEvents().size());
}
