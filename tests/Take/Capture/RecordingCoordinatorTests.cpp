#include "Take/Capture/RecordingCoordinator.h"
#include "Core/Async/Cancelled.h"
#include "Platform/Capture/X11ScreenCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlane {
namespace {

using namespace std::chrono_literals;
using Path = std::filesystem::path;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "recording_coordinator_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

void drainEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs a task to its end on the event loop; what it threw comes back instead of hanging the loop.
template <class T> std::exception_ptr finish(QCoro::Task<T>& task, std::optional<T>* result = nullptr) {
    std::exception_ptr error;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
            } else {
                T value = co_await task;
                if (result) *result = std::move(value);
            }
        } catch (...) {
            error = std::current_exception();
        }
    };
    auto run = wrapper();
    QCoro::waitFor(run);
    drainEvents();
    return error;
}

// Runs the event loop until `done` holds (or two seconds went by).
bool runUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + 2s;
    while (!done() && std::chrono::steady_clock::now() < limit) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

std::optional<FinishedTake> stopTake(RecordingCoordinator& coordinator) {
    auto task = coordinator.stopRecording();
    std::optional<std::optional<FinishedTake>> result;
    if (auto error = finish(task, &result)) std::rethrow_exception(error);
    return result.value_or(std::nullopt);
}

// The screen video of the stopped take.
std::optional<Path> stopNow(RecordingCoordinator& coordinator) {
    const auto take = stopTake(coordinator);
    return take ? take->videoURL : std::nullopt;
}

// The host clock of the take, moved by the test.
struct FakeHostClock {
    int64_t ns = 1'000'000'000'000;
    HostTime now() const { return HostTime::fromNanoseconds(ns); }
    void advance(double seconds) { ns += static_cast<int64_t>(std::llround(seconds * 1e9)); }
};

// What the fakes did, in order, and where the test steps in.
struct Script {
    std::vector<std::string> events;
    std::map<std::string, std::function<void()>> during;   // "microphone access", "camera start", ...
    std::map<std::string, std::exception_ptr> failures;    // a start that throws
    bool microphoneAllowed = true;
    bool cameraAllowed = true;
    void step(const std::string& name) {
        events.push_back(name);
        if (auto it = during.find(name); it != during.end() && it->second) it->second();
    }
    void failIfAsked(const std::string& name) {
        if (auto it = failures.find(name); it != failures.end() && it->second) std::rethrow_exception(it->second);
    }
};

// Every fake start runs the test's step, then yields to the event loop, as a real start would.
class FakeEventRecorder final : public TakeEventRecorder {
public:
    explicit FakeEventRecorder(Script& s) : script(s) {}
    void start(const Rect& bounds, double, int, std::shared_ptr<RecordingClock>) override {
        screenBounds = bounds;
        script.step("events start");
    }
    void pause() override { script.step("events pause"); }
    void resume() override { script.step("events resume"); }
    MouseRecording stop() override {
        script.step("events stop");
        MouseRecording recording;
        recording.screenBounds = screenBounds;
        return recording;
    }
    Script& script;
    Rect screenBounds;
};

class FakeMicrophone final : public TakeMicrophone {
public:
    explicit FakeMicrophone(Script& s) : script(s) {}
    QCoro::Task<void> start(Path file, std::optional<AudioInputDevice>, std::shared_ptr<RecordingClock>) override {
        m_file = file;
        script.step("microphone start");
        co_await QCoro::sleepFor(1ms);
        script.failIfAsked("microphone start");
    }
    QCoro::Task<std::optional<Path>> stop() override {
        script.step("microphone stop");
        co_await QCoro::sleepFor(1ms);
        co_return m_file;
    }
    Script& script;
    std::optional<Path> m_file;
};

class FakeCamera final : public TakeCamera {
public:
    FakeCamera(Script& s, FakeHostClock& h) : script(s), host(h) {}
    QCoro::Task<void> start(std::optional<CameraDeviceInfo>, Path file, std::shared_ptr<RecordingClock> c) override {
        m_file = file;
        m_clock = c;
        script.step("camera start");
        co_await QCoro::sleepFor(1ms);
        script.failIfAsked("camera start");
        // The first frame arrives now: the file starts at this recorded time.
        m_startOffset = static_cast<double>(m_clock->recordedDurationNs(host.now())) / 1e9;
    }
    QCoro::Task<std::optional<WebcamRecordingResult>> stop() override {
        script.step("camera stop");
        co_await QCoro::sleepFor(1ms);
        if (!m_startOffset) co_return std::nullopt;
        const double end = static_cast<double>(m_clock->recordedDurationNs(host.now())) / 1e9;
        co_return WebcamRecordingResult{*m_file, *m_startOffset, end - *m_startOffset};
    }
    Script& script;
    FakeHostClock& host;
    std::optional<Path> m_file;
    std::shared_ptr<RecordingClock> m_clock;
    std::optional<double> m_startOffset;
};

class FakeScreen final : public TakeScreenCapture {
public:
    FakeScreen(Script& s, FakeHostClock& h, FakeScreen*& current) : script(s), host(h) { current = this; }
    QCoro::Task<void> start(CaptureTarget, CaptureConfiguration c, Path url, std::shared_ptr<RecordingClock> clock) override {
        configuration = c;
        m_url = url;
        script.step("screen start");
        co_await QCoro::sleepFor(1ms);
        script.failIfAsked("screen start");
        clock->start(host.now());   // the first screen frame
    }
    QCoro::Task<std::optional<CFRRecordingResult>> stop() override {
        script.step("screen stop");
        co_await QCoro::sleepFor(1ms);
        if (!m_url) co_return std::nullopt;
        co_return CFRRecordingResult{*m_url, RecordingSession::siblingFile(*m_url, "system.m4a")};
    }
    // A screen frame of one grey level, as the capture thread hands it over.
    void frame(int width, int height, uint8_t level) {
        std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, level);
        onFrame(CapturedFrame{pixels.data(), width, height, static_cast<std::size_t>(width) * 4, host.now(), nullptr});
    }
    Script& script;
    FakeHostClock& host;
    std::optional<Path> m_url;
    CaptureConfiguration configuration;
};

DisplayInfo display(uint32_t id, Rect frame, double scale = 1) {
    DisplayInfo d;
    d.displayId = id;
    d.frame = frame;
    d.pixelFrame = frame;
    d.scaleFactor = scale;
    return d;
}

// A coordinator on fake sources, a fake host clock and a fixed wall clock.
struct Rig {
    Rig() {
        application();
        ::setenv("XDG_VIDEOS_DIR", takes.path().c_str(), 1);
        TakeSources sources;
        sources.makeEventRecorder = [this] {
            auto r = std::make_unique<FakeEventRecorder>(script);
            events = r.get();
            return r;
        };
        sources.makeMicrophone = [this] { return std::make_unique<FakeMicrophone>(script); };
        sources.makeCamera = [this] { return std::make_unique<FakeCamera>(script, host); };
        sources.makeScreenCapture = [this] { return std::make_unique<FakeScreen>(script, host, screen); };
        sources.authorize = [this](CaptureMediaKind kind) -> QCoro::Task<bool> {
            const bool audio = kind == CaptureMediaKind::audio;
            script.step(audio ? "microphone access" : "camera access");
            co_await QCoro::sleepFor(1ms);
            co_return audio ? script.microphoneAllowed : script.cameraAllowed;
        };
        sources.displays = [this] { return displays; };
        sources.hostNow = [this] { return host.now(); };
        sources.wallNow = [this] { return wall; };
        coordinator = std::make_unique<RecordingCoordinator>(std::move(sources));
    }

    QCoro::Task<void> start(bool microphone = true, bool camera = true) {
        return coordinator->startRecording(CaptureTarget::display({1, 1920, 1080}), {}, 60, true, microphone, std::nullopt,
                                           camera, std::nullopt);
    }
    void startNow(bool microphone = true, bool camera = true) {
        auto task = start(microphone, camera);
        if (auto error = finish(task)) std::rethrow_exception(error);
    }

    TemporaryFolder takes;
    Script script;
    FakeHostClock host;
    std::chrono::system_clock::time_point wall = std::chrono::system_clock::time_point(std::chrono::hours(500'000));
    std::vector<DisplayInfo> displays{display(1, {{0, 0}, {1920, 1080}})};
    FakeEventRecorder* events = nullptr;
    FakeScreen* screen = nullptr;
    std::unique_ptr<RecordingCoordinator> coordinator;
};

class Coordinator : public ::testing::Test, public Rig {};

template <class E> bool threw(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

TEST_F(Coordinator, ATakeStartsAndStopsItsSourcesInOrderAndKeepsEveryResult) {
    startNow();
    EXPECT_EQ(script.events, (std::vector<std::string>{"events start", "microphone access", "microphone start",
                                                       "camera access", "camera start", "screen start"}));
    EXPECT_TRUE(coordinator->isRecording());
    EXPECT_TRUE(coordinator->isCameraRecording());
    const auto session = coordinator->currentSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->state(), RecordingSession::RecordingState{RecordingSession::Recording{}});

    // A second start leaves the take as it is.
    auto second = start();
    EXPECT_TRUE(threw<RecordingError>(finish(second)));
    EXPECT_EQ(coordinator->currentSession(), session);

    host.advance(2.5);
    wall += 2500ms;
    coordinator->updateDuration();
    EXPECT_DOUBLE_EQ(coordinator->currentDuration(), 2.5);
    const auto firstFrameWall = wall - 2500ms;
    const int64_t firstFrameHostMs = (host.ns - 2'500'000'000) / 1'000'000;

    script.events.clear();
    wall += 1s;   // the start date is not the stop's
    const auto take = stopTake(*coordinator);
    EXPECT_EQ(script.events, (std::vector<std::string>{"events stop", "microphone stop", "camera stop", "screen stop"}));
    ASSERT_TRUE(take);
    const auto url = take->videoURL;
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, session->outputURL);
    EXPECT_EQ(session->state(), RecordingSession::RecordingState{RecordingSession::Completed{*url}});
    EXPECT_EQ(coordinator->currentSession(), nullptr);
    EXPECT_EQ(take->micAudioURL, RecordingSession::siblingFile(*url, "mic.m4a"));
    EXPECT_EQ(take->webcamURL, RecordingSession::siblingFile(*url, "camera.mov"));
    EXPECT_EQ(take->systemAudioURL, RecordingSession::siblingFile(*url, "system.m4a"));
    ASSERT_TRUE(take->webcamDuration);
    EXPECT_DOUBLE_EQ(*take->webcamDuration, 2.5);
    ASSERT_TRUE(take->mouseRecording);
    // The start date is the wall-clock moment of the first screen frame.
    EXPECT_EQ(take->recordingStartDate, firstFrameWall);
    EXPECT_EQ(take->processTimeStartMs, firstFrameHostMs);
    EXPECT_FALSE(coordinator->isRecording());
    EXPECT_FALSE(coordinator->isCameraRecording());

    // Every later stop hands back the first stop's file and touches nothing.
    script.events.clear();
    EXPECT_EQ(stopNow(*coordinator), url);
    EXPECT_TRUE(script.events.empty());
}

TEST_F(Coordinator, AStopWithoutATakeReturnsNothing) {
    EXPECT_EQ(stopNow(*coordinator), std::nullopt);
    coordinator->pauseRecording();
    EXPECT_FALSE(coordinator->isPaused());
    EXPECT_TRUE(script.events.empty());
}

// A stop may come while the start waits for any of its sources. Before the screen capture runs, it
// undoes the start; once the screen capture was started, the stop finishes the take.
TEST_F(Coordinator, AStopAtEachAwaitOfTheStart) {
    struct Case {
        const char* step;
        bool keepsTheTake;
    };
    for (const Case c : {Case{"microphone access", false}, Case{"microphone start", false}, Case{"camera access", false},
                         Case{"camera start", false}, Case{"screen start", true}}) {
        SCOPED_TRACE(c.step);
        Rig rig;
        auto& script = rig.script;
        auto& coordinator = rig.coordinator;
        std::optional<QCoro::Task<std::optional<FinishedTake>>> stop;
        script.during[c.step] = [&] { stop.emplace(coordinator->stopRecording()); };
        auto take = rig.start();
        const auto startError = finish(take);
        ASSERT_TRUE(stop);
        std::optional<std::optional<FinishedTake>> stopped;
        ASSERT_FALSE(finish(*stop, &stopped));
        EXPECT_TRUE(threw<Cancelled>(startError));
        EXPECT_EQ(coordinator->currentSession(), nullptr);
        EXPECT_FALSE(coordinator->isRecording());
        EXPECT_FALSE(coordinator->isCameraRecording());
        // Every source that was started is stopped again.
        const auto& e = script.events;
        EXPECT_NE(std::find(e.begin(), e.end(), "events stop"), e.end());
        EXPECT_NE(std::find(e.begin(), e.end(), "screen stop"), e.end());
        const auto seen = [&](const char* name) { return std::count(e.begin(), e.end(), name); };
        EXPECT_EQ(seen("microphone stop"), seen("microphone start"));
        EXPECT_EQ(seen("camera stop"), seen("camera start"));
        if (c.keepsTheTake) {
            ASSERT_TRUE(stopped && *stopped && (**stopped).videoURL);
            EXPECT_TRUE((**stopped).micAudioURL);
        } else {
            ASSERT_TRUE(stopped);
            EXPECT_EQ(*stopped, std::nullopt);
            EXPECT_EQ(std::count(e.begin(), e.end(), "screen start"), 0);
        }
        // The coordinator takes the next take.
        script.during.clear();
        rig.startNow();
        EXPECT_TRUE(coordinator->isRecording());
        EXPECT_TRUE(stopNow(*coordinator));
    }
}

TEST_F(Coordinator, AScreenCaptureThatCannotStartFailsTheStartWithItsOwnError) {
    script.failures["screen start"] = std::make_exception_ptr(std::runtime_error("no screen"));
    auto take = start();
    const auto error = finish(take);
    ASSERT_TRUE(threw<std::runtime_error>(error));
    EXPECT_EQ(coordinator->currentSession(), nullptr);
    EXPECT_NE(std::find(script.events.begin(), script.events.end(), "microphone stop"), script.events.end());
    EXPECT_EQ(stopNow(*coordinator), std::nullopt);
}

// The coordinator serves take after take: the stop of one that could not start hands on nothing,
// not the finished take before it (whose files belong to that take's project or were discarded).
TEST_F(Coordinator, ATakeThatCannotStartHandsOnNothingOfTheTakeBefore) {
    startNow();
    host.advance(1);
    const auto first = stopTake(*coordinator);
    ASSERT_TRUE(first && first->videoURL && first->micAudioURL);
    script.failures["screen start"] = std::make_exception_ptr(std::runtime_error("no screen"));
    auto second = start();
    ASSERT_TRUE(threw<std::runtime_error>(finish(second)));
    EXPECT_FALSE(stopTake(*coordinator).has_value());
}

// The screen capture ends by itself: the take is finished and its files kept, by the owner's stop when
// it set a callback, by the coordinator itself otherwise. A second report changes nothing.
TEST_F(Coordinator, AnUnexpectedStopWithAndWithoutACallback) {
    for (const bool withCallback : {true, false}) {
        SCOPED_TRACE(withCallback ? "with callback" : "without callback");
        int calls = 0;
        coordinator->onUnexpectedStop = withCallback ? std::function<void()>([&] { ++calls; }) : nullptr;
        startNow(false, false);
        const auto session = coordinator->currentSession();
        host.advance(1);
        screen->onStopped(std::make_exception_ptr(VorlaneError("The screen can no longer be captured.")));
        screen->onStopped(std::make_exception_ptr(VorlaneError("again")));
        EXPECT_TRUE(runUntil([&] { return withCallback ? calls > 0 : !coordinator->currentSession(); }));
        drainEvents();
        EXPECT_EQ(coordinator->optionalInputWarning(),
                  std::optional<std::string>("Screen capture stopped. The screen can no longer be captured."));
        if (withCallback) {
            EXPECT_EQ(calls, 1);
            EXPECT_TRUE(coordinator->currentSession());
            EXPECT_EQ(session->state(), RecordingSession::RecordingState{RecordingSession::Failed{"The screen can no longer be captured."}});
            // The owner's stop finishes it like any other take.
            EXPECT_TRUE(stopNow(*coordinator));
        }
        EXPECT_EQ(coordinator->currentSession(), nullptr);
        EXPECT_EQ(session->state(), RecordingSession::RecordingState{RecordingSession::Completed{session->outputURL}});
        EXPECT_EQ(stopNow(*coordinator), session->outputURL);
        EXPECT_DOUBLE_EQ(coordinator->currentDuration(), 1.0);
    }
}

TEST_F(Coordinator, WarningsStandOnePerLineAndNeverTwice) {
    script.microphoneAllowed = false;
    script.failures["camera start"] = std::make_exception_ptr(VorlaneError("The camera is busy."));
    startNow();
    EXPECT_FALSE(coordinator->isCameraRecording());
    screen->onInputWarning("System audio stopped. The screen recording continues.");
    screen->onInputWarning("System audio stopped. The screen recording continues.");
    screen->onInputWarning("Camera could not start. The camera is busy.");
    drainEvents();
    EXPECT_EQ(coordinator->optionalInputWarning(),
              std::optional<std::string>("Microphone access was denied. Recording continues without microphone audio.\n"
                                         "Camera could not start. The camera is busy.\n"
                                         "System audio stopped. The screen recording continues."));
    const auto take = stopTake(*coordinator);
    ASSERT_TRUE(take && take->videoURL);
    EXPECT_EQ(take->micAudioURL, std::nullopt);
    EXPECT_EQ(take->webcamURL, std::nullopt);
}

// Spans are recorded time: at least 0.1 s long, closed at the take's length when still open, and
// standing at the pause's start while paused.
TEST_F(Coordinator, SpansOfSwitchedInputsAndTheHiddenCamera) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> act;
        std::vector<RecordingSpan> microphone;
        std::vector<RecordingSpan> camera;
    };
    const std::vector<Case> cases{
        {"off and on within less than 0.1 s",
         [](Rig& f) {
             f.coordinator->setToggle(RecordingToggle::microphone, true);
             f.host.advance(0.099);
             f.coordinator->setToggle(RecordingToggle::microphone, false);
             f.coordinator->setCameraHidden(true);
             f.host.advance(0.099);
             f.coordinator->setCameraHidden(false);
         },
         {}, {}},
        {"exactly 0.1 s",
         [](Rig& f) {
             f.coordinator->setToggle(RecordingToggle::microphone, true);
             f.coordinator->setCameraHidden(true);
             f.host.advance(0.1);
             f.coordinator->setToggle(RecordingToggle::microphone, false);
             f.coordinator->setCameraHidden(false);
         },
         {{1, 1.1}}, {{1, 1.1}}},
        {"off twice keeps the first start, on twice closes once",
         [](Rig& f) {
             f.coordinator->setToggle(RecordingToggle::microphone, true);
             f.host.advance(1);
             f.coordinator->setToggle(RecordingToggle::microphone, true);
             f.host.advance(1);
             f.coordinator->setToggle(RecordingToggle::microphone, false);
             f.host.advance(1);
             f.coordinator->setToggle(RecordingToggle::microphone, false);
         },
         {{1, 3}}, {}},
        {"still off at the stop",
         [](Rig& f) {
             f.coordinator->setToggle(RecordingToggle::microphone, true);
             f.coordinator->setCameraHidden(true);
             f.host.advance(2);
         },
         {{1, 3}}, {{1, 3}}},
        {"switched while paused: the span stands at the pause",
         [](Rig& f) {
             f.host.advance(1);
             f.coordinator->pauseRecording();
             f.host.advance(5);
             f.coordinator->setToggle(RecordingToggle::microphone, true);
             f.coordinator->setCameraHidden(true);
             f.coordinator->resumeRecording();
             f.host.advance(1.5);
             f.coordinator->setToggle(RecordingToggle::microphone, false);
             f.coordinator->setCameraHidden(false);
         },
         {{2, 3.5}}, {{2, 3.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig f;
        f.startNow();
        f.host.advance(1);
        c.act(f);
        const bool off = f.coordinator->offToggles().count(RecordingToggle::microphone) > 0;
        EXPECT_EQ(off, f.coordinator->toggleLogs().at(RecordingToggle::microphone).isOff());
        EXPECT_EQ(f.coordinator->isCameraHidden(), f.coordinator->cameraVisibility().isOff());
        const auto take = stopTake(*f.coordinator);
        ASSERT_TRUE(take && take->videoURL);
        EXPECT_TRUE(f.coordinator->offToggles().empty());
        EXPECT_FALSE(f.coordinator->isCameraHidden());
        const auto& spans = take->toggleSpans.at(RecordingToggle::microphone);
        ASSERT_EQ(spans.size(), c.microphone.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_NEAR(spans[i].start, c.microphone[i].start, 1e-9);
            EXPECT_NEAR(spans[i].end, c.microphone[i].end, 1e-9);
        }
        const auto& hidden = take->webcamHiddenSpans;
        ASSERT_EQ(hidden.size(), c.camera.size());
        for (std::size_t i = 0; i < hidden.size(); ++i) {
            EXPECT_NEAR(hidden[i].start, c.camera[i].start, 1e-9);
            EXPECT_NEAR(hidden[i].end, c.camera[i].end, 1e-9);
        }
    }
}

TEST_F(Coordinator, SwitchesOutsideATakeOrWithoutACameraChangeNothing) {
    coordinator->setToggle(RecordingToggle::systemAudio, true);
    EXPECT_TRUE(coordinator->offToggles().empty());
    startNow(true, false);
    coordinator->setCameraHidden(true);
    EXPECT_FALSE(coordinator->isCameraHidden());
    // System audio switched off counts even when the take records none; a toggle switched on
    // without being off hands over an empty list.
    coordinator->setToggle(RecordingToggle::cursor, false);
    host.advance(1);
    coordinator->setToggle(RecordingToggle::systemAudio, true);
    host.advance(1);
    const auto take = stopTake(*coordinator);
    ASSERT_TRUE(take && take->videoURL);
    EXPECT_EQ(take->toggleSpans,
              (RecordingSpansByToggle{{RecordingToggle::systemAudio, {{1, 2}}}, {RecordingToggle::cursor, {}}}));
    EXPECT_TRUE(take->webcamHiddenSpans.empty());
}

// A microphone the take left out (not connected, or off) cannot be switched: no span is recorded
// for it, and the recording bar reads that it is not recorded.
TEST_F(Coordinator, AnInputTheTakeDoesNotRecordIsNotSwitched) {
    EXPECT_FALSE(coordinator->records(RecordingToggle::cursor)) << "nothing is recorded without a take";
    startNow(false, false);
    EXPECT_TRUE(coordinator->records(RecordingToggle::cursor));
    EXPECT_TRUE(coordinator->records(RecordingToggle::systemAudio));
    EXPECT_FALSE(coordinator->records(RecordingToggle::microphone));
    coordinator->setToggle(RecordingToggle::microphone, true);
    EXPECT_TRUE(coordinator->offToggles().empty());
    host.advance(1);
    const auto take = stopTake(*coordinator);
    ASSERT_TRUE(take && take->videoURL);
    EXPECT_FALSE(take->toggleSpans.contains(RecordingToggle::microphone));
}

TEST_F(Coordinator, TheCameraTurnedOnMidTakeStartsAtItsOwnOffset) {
    startNow(false, false);
    host.advance(3);
    auto first = coordinator->turnOnCamera(std::nullopt);
    EXPECT_TRUE(coordinator->isStartingCamera());
    auto second = coordinator->turnOnCamera(std::nullopt);   // ignored while the first runs
    finish(first);
    finish(second);
    EXPECT_EQ(std::count(script.events.begin(), script.events.end(), "camera start"), 1);
    EXPECT_TRUE(coordinator->isCameraRecording());
    EXPECT_FALSE(coordinator->isStartingCamera());
    auto again = coordinator->turnOnCamera(std::nullopt);   // it records already
    finish(again);
    EXPECT_EQ(std::count(script.events.begin(), script.events.end(), "camera start"), 1);

    // Hidden from 4 s to 5 s; nothing is hidden before the camera started.
    host.advance(1);
    coordinator->setCameraHidden(true);
    host.advance(1);
    coordinator->setCameraHidden(false);
    host.advance(1);
    const auto take = stopTake(*coordinator);
    ASSERT_TRUE(take && take->videoURL);
    EXPECT_DOUBLE_EQ(take->webcamStartOffset, 3);
    ASSERT_TRUE(take->webcamDuration);
    EXPECT_DOUBLE_EQ(*take->webcamDuration, 3);
    EXPECT_EQ(take->webcamHiddenSpans, (std::vector<RecordingSpan>{{4, 5}}));
}

TEST_F(Coordinator, ACameraThatFailsMidTakeCanBeTurnedOnAgain) {
    startNow(false, false);
    script.failures["camera start"] = std::make_exception_ptr(VorlaneError("The camera is busy."));
    auto failing = coordinator->turnOnCamera(std::nullopt);
    finish(failing);
    EXPECT_FALSE(coordinator->isCameraRecording());
    EXPECT_EQ(coordinator->optionalInputWarning(), std::optional<std::string>("Camera could not start. The camera is busy."));
    script.failures.clear();
    auto working = coordinator->turnOnCamera(std::nullopt);
    finish(working);
    EXPECT_TRUE(coordinator->isCameraRecording());
    EXPECT_TRUE(stopNow(*coordinator));
}

// The take ends while a camera turned on mid-take is still starting: the camera is let go and the
// camera flag is down once the take has ended.
TEST_F(Coordinator, TheCameraFlagIsClearedWhenTheTakeEndsDuringACameraStart) {
    startNow(false, false);
    std::optional<QCoro::Task<std::optional<FinishedTake>>> stop;
    script.during["camera start"] = [&] { stop.emplace(coordinator->stopRecording()); };
    auto camera = coordinator->turnOnCamera(std::nullopt);
    finish(camera);
    ASSERT_TRUE(stop);
    finish(*stop);
    drainEvents();
    EXPECT_EQ(coordinator->currentSession(), nullptr);
    EXPECT_FALSE(coordinator->isCameraRecording());
    EXPECT_FALSE(coordinator->isStartingCamera());
    EXPECT_GE(std::count(script.events.begin(), script.events.end(), "camera stop"), 1);
}

TEST_F(Coordinator, ScreenPicturesComeFromEveryTenthCountedFrameScaledToThePreview) {
    coordinator->setPreviewSize(320, 320);
    startNow(false, false);
    const auto session = coordinator->currentSession();
    for (int i = 0; i < 9; ++i) screen->frame(1920, 1080, 40);
    drainEvents();
    EXPECT_FALSE(coordinator->previewImage());

    // Frames while paused are not counted.
    coordinator->pauseRecording();
    for (int i = 0; i < 5; ++i) screen->frame(1920, 1080, 40);
    coordinator->resumeRecording();
    drainEvents();
    EXPECT_EQ(session->frameCount(), 9);
    EXPECT_FALSE(coordinator->previewImage());

    screen->frame(1920, 1080, 200);
    drainEvents();
    const auto picture = coordinator->previewImage();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 320);
    EXPECT_EQ(picture->height(), 180);
    EXPECT_EQ(picture->row(90)[160 * 4], 200);
    EXPECT_EQ(picture->row(90)[160 * 4 + 3], 255);

    // A picture smaller than the preview keeps its size.
    for (int i = 0; i < 10; ++i) screen->frame(200, 100, 10);
    drainEvents();
    EXPECT_EQ(coordinator->previewImage()->width(), 200);
    ASSERT_TRUE(stopNow(*coordinator));
    // After the stop frames are ignored.
    screen = nullptr;
}

TEST(CaptureBounds, DisplaysAreFoundByTheirIdentifierAndWindowsAreFlippedAboutThePrimary) {
    // Two monitors of the same size side by side, a third below the first.
    const std::vector<DisplayInfo> displays{display(7, {{0, 0}, {1920, 1080}}), display(9, {{1920, 0}, {1920, 1080}}),
                                            display(11, {{0, -1024}, {1280, 1024}}, 2)};
    struct Case {
        const char* name;
        CaptureTarget target;
        Rect bounds;
        std::optional<uint32_t> display;
    };
    const std::vector<Case> cases{
        {"first display", CaptureTarget::display({7, 1920, 1080}), {{0, 0}, {1920, 1080}}, 7},
        {"second display of the same width", CaptureTarget::display({9, 1920, 1080}), {{1920, 0}, {1920, 1080}}, 9},
        {"unknown display", CaptureTarget::display({42, 800, 600}), {{0, 0}, {800, 600}}, std::nullopt},
        {"window on the primary", CaptureTarget::window({1, {{100, 80}, {400, 300}}}), {{100, 700}, {400, 300}}, 7},
        {"window on the second", CaptureTarget::window({1, {{2000, 0}, {400, 300}}}), {{2000, 780}, {400, 300}}, 9},
        {"window on the display below", CaptureTarget::window({1, {{10, 1100}, {400, 300}}}), {{10, -320}, {400, 300}}, 11},
        {"region", CaptureTarget::region({{5, 6}, {70, 80}}, {9, 1920, 1080}), {{5, 6}, {70, 80}}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordingCoordinator::calculateCaptureBounds(c.target, displays), c.bounds);
        const auto found = RecordingCoordinator::displayOf(c.target, displays);
        EXPECT_EQ(found ? std::optional<uint32_t>(found->displayId) : std::nullopt, c.display);
    }
}

TEST_F(Coordinator, TheEventRecorderAndTheCaptureGetTheTargetDisplaysRectangleAndScale) {
    displays = {display(7, {{0, 0}, {1920, 1080}}), display(9, {{1920, 0}, {1920, 1080}}, 2)};
    auto take = coordinator->startRecording(CaptureTarget::display({9, 1920, 1080}), {}, 30, false, false, std::nullopt,
                                            false, std::nullopt);
    ASSERT_FALSE(finish(take));
    EXPECT_EQ(events->screenBounds, (Rect{{1920, 0}, {1920, 1080}}));
    EXPECT_EQ(screen->configuration.width, 3840);
    EXPECT_EQ(screen->configuration.scaleFactor, 2);
    EXPECT_FALSE(screen->configuration.capturesAudio);
    const auto finished = stopTake(*coordinator);
    ASSERT_TRUE(finished && finished->videoURL && finished->mouseRecording);
    EXPECT_EQ(finished->mouseRecording->screenBounds, (Rect{{1920, 0}, {1920, 1080}}));
}

TEST_F(Coordinator, AppStateIsToldWhileATakeRunsAndStopsATakeThatEndedByItself) {
    struct FakeAppState final : RecordingAppState {
        std::vector<bool> progress;
        int stops = 0;
        void setTakeInProgress(bool value) override { progress.push_back(value); }
        void stopRecording() override { ++stops; }
    } app;
    coordinator->reportTo(&app);
    startNow(false, false);
    screen->onStopped(nullptr);
    EXPECT_TRUE(runUntil([&] { return app.stops > 0; }));
    EXPECT_EQ(app.stops, 1);
    EXPECT_EQ(coordinator->optionalInputWarning(), std::nullopt);
    ASSERT_TRUE(stopNow(*coordinator));
    EXPECT_EQ(app.progress, (std::vector<bool>{true, false}));
}

TEST(RecordingErrors, DescriptionsAreTheEnglishDefaultsAndCarryTheCause) {
    using R = RecordingError::Reason;
    const std::vector<std::pair<RecordingError, std::string>> cases{
        {RecordingError(R::captureFailed, std::make_exception_ptr(VorlaneError("No screen."))), "Capture failed: No screen."},
        {RecordingError(R::writeFailed, std::make_exception_ptr(std::runtime_error("disk full"))), "Write failed: disk full"},
        {RecordingError(R::alreadyRecording), "Recording is already in progress"},
        {RecordingError(R::notRecording), "No recording in progress"},
        {RecordingError(R::noTarget), "No capture target selected"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.userDescription(), text);
}

}  // namespace
}  // namespace vorlane
