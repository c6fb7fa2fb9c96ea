#include "Render/Preview/DisplayLinkDriver.h"
#include "Render/Preview/RenderCoordinator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorlane;

namespace {

constexpr ImageSize kOutput{16, 8};

// Work posted to a queue runs only when the test says so, so every interleaving is chosen.
struct ManualQueue {
    std::deque<std::function<void()>> jobs;
    std::function<void(std::function<void()>)> poster() {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    void runAll() {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
};

// Paints each frame with a tag derived from its time and logs what was asked of it.
struct RecordingSource : PreviewFrameSource {
    std::vector<std::string> events;
    std::function<void()> duringRender;   // runs in the middle of a render
    bool fail = false;
    bool throwOnRender = false;
    int cancels = 0;

    bool renderFrame(PreviewFrameKind kind, double seconds, Image& target) override {
        events.push_back((kind == PreviewFrameKind::playback ? "play " : "scrub ") + std::to_string(seconds));
        if (duringRender) duringRender();
        if (throwOnRender) throw std::runtime_error("camera file unreadable");
        if (fail) return false;
        target.fill(tagFor(seconds));
        return true;
    }
    void restart(double seconds) override { events.push_back("restart " + std::to_string(seconds)); }
    void stop() override { events.push_back("stop"); }
    void cancelPendingWork() override { ++cancels; }
    // Source pictures decoded so far (none: every one).
    std::optional<double> decodedUpTo;
    bool playbackFrameReady(double seconds) override { return !decodedUpTo || seconds <= *decodedUpTo; }

    static Rgba8 tagFor(double seconds) { return {static_cast<uint8_t>(std::lround(seconds * 10)), 0, 0, 255}; }
    int renders() const {
        int count = 0;
        for (const auto& event : events) count += event.starts_with("play") || event.starts_with("scrub");
        return count;
    }
};

struct CoordinatorFixture {
    ManualQueue renderQueue;
    std::shared_ptr<RecordingSource> source = std::make_shared<RecordingSource>();
    RenderCoordinator coordinator{48, renderQueue.poster()};
    CoordinatorFixture() { coordinator.configure(source, kOutput, 60); }

    Image playAndWait(double seconds) {
        Image shown;
        coordinator.requestPlaybackFrame(seconds, [&](PlaybackFrameResult result) { shown = std::move(result.frame); });
        renderQueue.runAll();
        return shown;
    }
    // The scrub frame, and whether it came back before the render queue ran.
    std::pair<Image, bool> scrub(double seconds) {
        Image frame;
        bool answered = false;
        coordinator.requestScrubFrame(seconds, [&](Image result) { frame = std::move(result); answered = true; });
        const bool synchronous = answered;
        renderQueue.runAll();
        return {std::move(frame), synchronous};
    }
};

}  // namespace

TEST(RenderCoordinator, PlaybackFramesAreCachedAndServeLaterScrubsInTheSameTickAtOnce) {
    CoordinatorFixture f;
    Image played;
    f.coordinator.requestPlaybackFrame(1.0, [&](PlaybackFrameResult result) { played = std::move(result.frame); });
    EXPECT_EQ(f.source->renders(), 0) << "rendering happens on the render queue";
    f.renderQueue.runAll();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.pixel(0, 0), RecordingSource::tagFor(1.0));

    auto [sameTick, synchronous] = f.scrub(1.004);
    EXPECT_TRUE(synchronous);
    EXPECT_EQ(sameTick.data(), played.data()) << "the cached frame itself, shared";
    EXPECT_EQ(f.source->renders(), 1);

    auto [nextTick, nextSynchronous] = f.scrub(1.005);
    EXPECT_FALSE(nextSynchronous);
    EXPECT_FALSE(nextTick.empty());
    EXPECT_EQ(f.source->renders(), 2);
    EXPECT_EQ(f.coordinator.cacheStatistics()->cachedCount, 2);
}

TEST(RenderCoordinator, InvalidatingOneToTwoSecondsDropsTicks240To480) {
    CoordinatorFixture f;
    for (const double t : {239.0 / 240, 1.0, 1.5, 2.0, 481.0 / 240}) ASSERT_FALSE(f.playAndWait(t).empty());
    const int64_t before = f.coordinator.renderGeneration();
    f.coordinator.invalidateCache(1.0, 2.0);
    EXPECT_EQ(f.coordinator.renderGeneration(), before + 1);
    for (const double kept : {239.0 / 240, 481.0 / 240}) EXPECT_TRUE(f.scrub(kept).second) << kept;
    for (const double dropped : {1.0, 1.5, 2.0}) {
        auto [frame, synchronous] = f.scrub(dropped);
        EXPECT_FALSE(synchronous) << dropped;
        EXPECT_FALSE(frame.empty()) << "rendered afresh and shown, though no longer cached";
        EXPECT_FALSE(f.scrub(dropped).second) << dropped;
    }
}

TEST(RenderCoordinator, WorkOvertakenByASeekCompletesEmptyAndIsNotCached) {
    CoordinatorFixture f;
    // A seek before the job runs: the job skips the render.
    PlaybackFrameResult first;
    f.coordinator.requestPlaybackFrame(2.0, [&](PlaybackFrameResult result) { first = std::move(result); });
    f.coordinator.seek(3.0);
    f.renderQueue.runAll();
    EXPECT_TRUE(first.frame.empty());
    EXPECT_EQ(first.generation, 0);
    EXPECT_EQ(f.source->events, (std::vector<std::string>{"restart 3.000000"}));
    EXPECT_EQ(f.source->cancels, 1);

    // A seek in the middle of the render: the frame is made but neither shown nor cached.
    f.source->duringRender = [&] { f.coordinator.seek(4.0); };
    EXPECT_TRUE(f.playAndWait(4.5).empty());
    f.source->duringRender = nullptr;
    EXPECT_EQ(f.coordinator.cacheStatistics()->cachedCount, 0);
    EXPECT_FALSE(f.scrub(4.5).second);
}

TEST(RenderCoordinator, PlaybackComposesTheNextRefreshesAheadUntilANewerRequestOrASeek) {
    CoordinatorFixture f;
    const PlaybackLookahead ahead{0.25, 2};
    Image shown;
    const auto show = [&](PlaybackFrameResult result) { shown = std::move(result.frame); };
    f.coordinator.requestPlaybackFrame(1.0, show, ahead);
    f.renderQueue.runAll();
    EXPECT_EQ(f.source->events, (std::vector<std::string>{"play 1.000000", "play 1.250000", "play 1.500000"}));

    // The next refresh's frame is ready: handed on without a render, and one more is composed.
    f.coordinator.requestPlaybackFrame(1.25, show, ahead);
    f.renderQueue.runAll();
    EXPECT_EQ(shown.pixel(0, 0), RecordingSource::tagFor(1.25));
    EXPECT_EQ(f.source->renders(), 4);
    EXPECT_EQ(f.source->events.back(), "play 1.750000");

    // A request that comes in while a frame is composed ahead waits for that one frame only.
    f.source->duringRender = [&] {
        if (f.source->events.back() == "play 2.000000") f.coordinator.requestPlaybackFrame(3.0, show);
    };
    f.coordinator.requestPlaybackFrame(1.5, show, PlaybackLookahead{0.25, 4});
    f.renderQueue.runAll();
    EXPECT_EQ(f.source->events.back(), "play 3.000000");
    EXPECT_EQ(f.source->events.end()[-2], "play 2.000000") << "2.25 s and later were left for the newer request";

    // A seek while composing ahead: that frame is not kept and nothing more is composed.
    f.source->duringRender = [&] {
        if (f.source->events.back() == "play 5.250000") f.coordinator.seek(9.0);
    };
    f.coordinator.requestPlaybackFrame(5.0, show, ahead);
    f.renderQueue.runAll();
    EXPECT_EQ(f.source->events.back(), "restart 9.000000");
    EXPECT_EQ(f.source->renders(), 8);
    EXPECT_FALSE(f.scrub(5.25).second);
}

TEST(RenderCoordinator, ComposingAheadStopsAtAFrameTheDecoderHasNotReachedButTheClocksOwnFrameIsAlwaysRendered) {
    CoordinatorFixture f;
    const PlaybackLookahead ahead{0.25, 3};
    Image shown;
    const auto show = [&](PlaybackFrameResult result) { shown = std::move(result.frame); };
    f.source->decodedUpTo = 1.25;
    f.coordinator.requestPlaybackFrame(1.0, show, ahead);
    f.renderQueue.runAll();
    EXPECT_EQ(f.source->events, (std::vector<std::string>{"play 1.000000", "play 1.250000"}))
        << "1.5 s would wait for the decoder in front of the next request";

    f.coordinator.requestPlaybackFrame(1.75, show, ahead);
    f.renderQueue.runAll();
    EXPECT_EQ(f.source->events.back(), "play 1.750000") << "the frame asked for waits if it must";
    EXPECT_EQ(shown.pixel(0, 0), RecordingSource::tagFor(1.75));
}

TEST(RenderCoordinator, OnlyOnePlaybackFrameIsInFlightAndADroppedRequestStillCompletes) {
    CoordinatorFixture f;
    std::vector<PlaybackFrameResult> results;
    const auto collect = [&](PlaybackFrameResult result) { results.push_back(std::move(result)); };
    f.coordinator.requestPlaybackFrame(1.0, collect);
    f.coordinator.requestPlaybackFrame(1.1, collect);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].dropped);
    EXPECT_TRUE(results[0].frame.empty());
    f.renderQueue.runAll();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1].dropped);
    EXPECT_FALSE(results[1].frame.empty());
    EXPECT_EQ(f.source->renders(), 1);

    f.coordinator.requestPlaybackFrame(1.2, collect);
    f.renderQueue.runAll();
    EXPECT_FALSE(results.back().frame.empty()) << "the flag cleared once the frame completed";
}

TEST(RenderCoordinator, TheClockGateNeverStaysClosedWhenASeekReopensItMidFrame) {
    int64_t now = 0;
    DisplayLinkDriver clock([&] { return now; });
    CoordinatorFixture f;
    std::vector<double> shownTimes;
    clock.onFrame = [&](double videoTime) {
        f.coordinator.requestPlaybackFrame(videoTime, [&](PlaybackFrameResult result) {
            if (!result.frame.empty()) shownTimes.push_back(result.seconds);
            clock.markFrameDelivered();   // the preview does this for every completion
        });
    };
    clock.start(1.0, 60);
    clock.handleDisplayLinkTick();   // frame at 1.0 in flight, gate closed
    f.coordinator.seek(5.0);
    clock.resync(5.0);               // a seek during playback reopens the gate
    clock.handleDisplayLinkTick();   // refused while 1.0 renders, yet completed
    clock.handleDisplayLinkTick();
    f.renderQueue.runAll();          // 1.0 completes empty: the seek made it stale
    now += 500'000'000;
    clock.handleDisplayLinkTick();
    f.renderQueue.runAll();
    EXPECT_EQ(shownTimes, (std::vector<double>{5.5}));
    now += 500'000'000;
    clock.handleDisplayLinkTick();
    f.renderQueue.runAll();
    EXPECT_EQ(shownTimes, (std::vector<double>{5.5, 6.0})) << "playback keeps going";
}

TEST(RenderCoordinator, FailuresCompleteEmptyAndOnlyThrownOnesAreReported) {
    CoordinatorFixture f;
    std::vector<std::string> reported;
    f.coordinator.setOnRenderError([&](std::exception_ptr error, double seconds) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.push_back(std::string(e.what()) + " at " + std::to_string(seconds));
        }
    });
    f.source->fail = true;
    EXPECT_TRUE(f.playAndWait(1.0).empty());
    EXPECT_TRUE(f.scrub(1.0).first.empty());
    EXPECT_TRUE(reported.empty());

    f.source->fail = false;
    f.source->throwOnRender = true;
    EXPECT_TRUE(f.playAndWait(2.0).empty());
    EXPECT_TRUE(f.scrub(3.0).first.empty());
    EXPECT_EQ(reported, (std::vector<std::string>{"camera file unreadable at 2.000000", "camera file unreadable at 3.000000"}));
    EXPECT_EQ(f.coordinator.cacheStatistics()->cachedCount, 0);

    f.source->throwOnRender = false;
    EXPECT_TRUE(f.scrub(std::numeric_limits<double>::quiet_NaN()).first.empty());
    EXPECT_FALSE(f.playAndWait(2.0).empty()) << "a failed frame does not leave playback stuck";

    ManualQueue queue;
    RenderCoordinator unconfigured(48, queue.poster());
    bool completed = false;
    unconfigured.requestPlaybackFrame(1.0, [&](PlaybackFrameResult result) { completed = result.frame.empty(); });
    queue.runAll();
    EXPECT_TRUE(completed);
    EXPECT_FALSE(unconfigured.cacheStatistics());
}

TEST(RenderCoordinator, ANewSourceKeepsTheCacheOnlyAtTheSameOutputSize) {
    CoordinatorFixture f;
    ASSERT_FALSE(f.playAndWait(1.0).empty());
    auto second = std::make_shared<RecordingSource>();
    f.coordinator.updateSource(second, kOutput);
    EXPECT_TRUE(f.scrub(1.0).second);
    EXPECT_FALSE(f.scrub(2.0).second);
    EXPECT_EQ(second->renders(), 1);

    f.coordinator.updateSource(second, {kOutput.width * 2, kOutput.height * 2});
    EXPECT_EQ(f.coordinator.cacheStatistics()->cachedCount, 0);
    auto [bigger, synchronous] = f.scrub(1.0);
    EXPECT_FALSE(synchronous);
    EXPECT_EQ(bigger.size(), (ImageSize{kOutput.width * 2, kOutput.height * 2}));
}

TEST(RenderCoordinator, CleanupStopsTheSourceOnTheRenderQueueAfterQueuedWork) {
    CoordinatorFixture f;
    ASSERT_FALSE(f.playAndWait(1.0).empty());
    bool completed = false;
    f.coordinator.requestPlaybackFrame(1.1, [&](PlaybackFrameResult result) { completed = result.frame.empty(); });
    f.coordinator.cleanup();
    EXPECT_EQ(f.source->cancels, 1);
    EXPECT_EQ(f.source->events.back(), "play 1.000000") << "nothing is stopped from the calling thread";
    f.renderQueue.runAll();
    EXPECT_TRUE(completed);
    EXPECT_EQ(f.source->events.back(), "stop");
    EXPECT_EQ(f.coordinator.cacheStatistics()->cachedCount, 0);
}

TEST(RenderCoordinator, JobsQueuedBeforeTheCoordinatorWentAwayCompleteEmpty) {
    ManualQueue queue;
    auto source = std::make_shared<RecordingSource>();
    bool played = false;
    bool scrubbed = false;
    {
        RenderCoordinator coordinator(48, queue.poster());
        coordinator.configure(source, kOutput, 60);
        coordinator.requestPlaybackFrame(1.0, [&](PlaybackFrameResult result) { played = result.frame.empty(); });
        coordinator.requestScrubFrame(2.0, [&](Image frame) { scrubbed = frame.empty(); });
    }
    queue.runAll();
    EXPECT_TRUE(played);
    EXPECT_TRUE(scrubbed);
    EXPECT_EQ(source->renders(), 0);
}

namespace {

// The scrub path as the preview wires it: controller → coordinator, frames shown on the main queue.
struct ScrubFixture : CoordinatorFixture {
    ManualQueue mainQueue;
    ScrubController controller{mainQueue.poster()};
    std::vector<std::pair<double, Rgba8>> shown;
    ScrubFixture() {
        controller.setOnRenderRequest([this](double seconds, int64_t, std::function<void(Image)> completion) {
            coordinator.requestScrubFrame(seconds, std::move(completion));
        });
        controller.setOnFrameReady([this](Image frame, double seconds) {
            shown.emplace_back(seconds, frame.empty() ? Rgba8{} : frame.pixel(0, 0));
        });
    }
};

}  // namespace

TEST(ScrubController, OnlyTheLatestOfABurstIsRenderedAndShown) {
    ScrubFixture f;
    f.controller.requestFrame(1.0);   // dispatched at once
    for (const double t : {2.0, 3.0, 4.0}) f.controller.requestFrame(t);
    f.renderQueue.runAll();
    f.mainQueue.runAll();
    EXPECT_EQ(f.source->events, (std::vector<std::string>{"scrub 1.000000", "scrub 4.000000"}));
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown[0].first, 4.0);
    EXPECT_EQ(f.shown[0].second, RecordingSource::tagFor(4.0));
}

TEST(ScrubController, AnIdleRequestDispatchesAtOnceAndIsShownOnTheMainQueue) {
    ScrubFixture f;
    f.controller.requestFrame(2.5);
    ASSERT_EQ(f.renderQueue.jobs.size(), 1u);
    f.renderQueue.runAll();
    EXPECT_TRUE(f.shown.empty()) << "delivery waits for the main queue";
    f.mainQueue.runAll();
    EXPECT_EQ(f.shown, (std::vector<std::pair<double, Rgba8>>{{2.5, RecordingSource::tagFor(2.5)}}));

    // A cached tick comes back synchronously and is still shown through the main queue.
    f.controller.requestFrame(2.5);
    EXPECT_TRUE(f.renderQueue.jobs.empty());
    f.mainQueue.runAll();
    EXPECT_EQ(f.shown.size(), 2u);
    EXPECT_EQ(f.source->renders(), 1);
}

TEST(ScrubController, CancelDiscardsTheRenderInFlightAndThePendingTime) {
    ScrubFixture f;
    f.controller.requestFrame(1.0);
    f.controller.requestFrame(2.0);
    f.controller.cancel();
    f.renderQueue.runAll();
    f.mainQueue.runAll();
    EXPECT_TRUE(f.shown.empty());
    EXPECT_EQ(f.source->events, (std::vector<std::string>{"scrub 1.000000"}));

    f.controller.requestFrame(3.0);   // the controller is idle again
    f.renderQueue.runAll();
    f.mainQueue.runAll();
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown[0].first, 3.0);
}

namespace {

// A real render thread: queued work runs in order on one thread; the destructor drains and joins.
class WorkerQueue {
public:
    WorkerQueue() : m_thread([this](std::stop_token stop) { run(stop); }) {}
    ~WorkerQueue() {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_ready.notify_all();
    }
    std::function<void(std::function<void()>)> poster() {
        return [this](std::function<void()> job) {
            {
                std::lock_guard lock(m_mutex);
                m_jobs.push_back(std::move(job));
            }
            m_ready.notify_one();
        };
    }

private:
    void run(std::stop_token) {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
                if (m_jobs.empty()) return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_closing = false;
    std::jthread m_thread;   // last: joined before the queue goes away
};

// A source that only paints: safe to use from the render thread while the test thread edits.
struct PaintingSource : PreviewFrameSource {
    std::atomic<int> rendered{0};
    bool renderFrame(PreviewFrameKind, double seconds, Image& target) override {
        target.fill(RecordingSource::tagFor(seconds));
        ++rendered;
        return true;
    }
};

}  // namespace

TEST(RenderCoordinator, PlaybackScrubbingAndEditsFromSeveralThreadsShowOnlyWholeFrames) {
    std::mutex shownMutex;
    // What the view holds, as the preview would, with the colour each frame had when it was shown.
    std::vector<std::pair<Image, Rgba8>> onScreen;
    int shownCount = 0;   // scrub frames delivered with a picture
    {
        WorkerQueue renderThread;
        ManualQueue mainQueue;   // drained by this thread, standing in for the main thread
        std::mutex mainMutex;
        RenderCoordinator coordinator(8, renderThread.poster());
        auto source = std::make_shared<PaintingSource>();
        coordinator.configure(source, kOutput, 60);
        ScrubController controller([&](std::function<void()> job) {
            std::lock_guard lock(mainMutex);
            mainQueue.jobs.push_back(std::move(job));
        });
        controller.setOnRenderRequest([&](double seconds, int64_t, std::function<void(Image)> completion) {
            coordinator.requestScrubFrame(seconds, std::move(completion));
        });
        controller.setOnFrameReady([&](Image frame, double) {
            std::lock_guard lock(shownMutex);
            if (frame.empty()) return;   // overtaken by a seek or an edit
            ++shownCount;
            const Rgba8 colour = frame.pixel(0, 0);
            onScreen.emplace_back(std::move(frame), colour);
        });

        int64_t hostNow = 0;
        std::mutex clockMutex;
        DisplayLinkDriver clock([&] {
            std::lock_guard lock(clockMutex);
            return hostNow += 4'000'000;
        });
        clock.onFrame = [&](double videoTime) {
            coordinator.requestPlaybackFrame(videoTime, [&](PlaybackFrameResult result) {
                if (!result.frame.empty()) {
                    std::lock_guard lock(shownMutex);
                    const Rgba8 colour = result.frame.pixel(0, 0);
                    onScreen.emplace_back(std::move(result.frame), colour);
                }
                clock.markFrameDelivered();
            });
        };
        clock.start(0, 60);
        std::jthread ticker([&](std::stop_token stop) {
            while (!stop.stop_requested()) clock.handleDisplayLinkTick();
        });

        for (int step = 0; step < 2000; ++step) {
            const double t = (step % 97) / 10.0;
            switch (step % 5) {
                case 0: controller.requestFrame(t); break;
                case 1: coordinator.seek(t); clock.resync(t); break;
                case 2: coordinator.invalidateCache(t, t + 0.5); break;
                case 3: controller.requestFrame(t + 0.01); break;
                default: break;
            }
            std::deque<std::function<void()>> due;
            {
                std::lock_guard lock(mainMutex);
                due.swap(mainQueue.jobs);
            }
            for (auto& job : due) job();
            std::lock_guard lock(shownMutex);
            if (onScreen.size() > 4) onScreen.erase(onScreen.begin(), onScreen.end() - 2);
        }
        ticker.request_stop();
        ticker.join();

        // Once the edits stop, a scrub to a new time is rendered and shown.
        const auto shownNow = [&] {
            std::lock_guard lock(shownMutex);
            return shownCount;
        };
        const int before = shownNow();
        controller.requestFrame(100.0);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (shownNow() == before && std::chrono::steady_clock::now() < giveUp) {
            std::deque<std::function<void()>> due;
            {
                std::lock_guard lock(mainMutex);
                due.swap(mainQueue.jobs);
            }
            for (auto& job : due) job();
            std::this_thread::yield();
        }
        EXPECT_GT(shownNow(), before);
        coordinator.cleanup();
        controller.cancel();
    }
    // A frame still on screen was never handed out again and repainted.
    for (const auto& [frame, colour] : onScreen) {
        EXPECT_EQ(frame.pixel(0, 0), colour);
        EXPECT_EQ(frame.pixel(kOutput.width - 1, kOutput.height - 1), colour);
    }
}
