#include "Take/Capture/ScreenCaptureManager.h"
#include "Platform/Capture/X11ScreenCapture.h"
#include "Platform/X11/X11ScreenInventory.h"
#include "support/ChildProcess.h"
#include "support/DesktopSession.h"
#include "support/TemporaryFolder.h"
#include "StopDelegate.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace vorlane {
namespace {

using namespace std::chrono_literals;

// A program started by the test, its output read line by line, killed when the test ends.
struct Child : testsupport::ChildProcess {
    explicit Child(std::vector<std::string> args)
        : ChildProcess(std::move(args), {.keepOutput = true, .stopSignal = SIGKILL}) {}
    std::string readLine() { return ChildProcess::readLine().value_or(""); }
};

using endtoend::frameTimes;
using endtoend::run;

double streamDuration(const std::filesystem::path& file, const char* stream) {
    const std::string out = run(std::string("ffprobe -v error -select_streams ") + stream +
                                " -show_entries stream=duration -of csv=p=0 '" + file.string() + "'");
    return out.empty() || out[0] == 'N' ? -1 : std::stod(out);
}

// The counters the animated client drew, read from each frame of the movie at the client's place.
std::vector<int> drawnNumbers(const std::filesystem::path& file, int x, int y, int width) {
    const int block = width / 12;
    const std::string raw = run("ffmpeg -v error -i '" + file.string() + "' -vsync passthrough -vf crop=" +
                                std::to_string(width) + ":" + std::to_string(block) + ":" + std::to_string(x) + ":" +
                                std::to_string(y) + " -f rawvideo -pix_fmt gray -");
    const size_t frameBytes = static_cast<size_t>(width * block);
    std::vector<int> out;
    for (size_t f = 0; (f + 1) * frameBytes <= raw.size(); ++f) {
        int number = 0;
        for (int bit = 0; bit < 12; ++bit)
            if (static_cast<uint8_t>(raw[f * frameBytes + static_cast<size_t>(block / 2 * width + bit * block + block / 2)]) > 128)
                number |= 1 << bit;
        out.push_back(number);
    }
    return out;
}

// A window of this process, painted red, over part of the screen.
class OwnWindow {
public:
    OwnWindow(int x, int y, int w, int h) {
        m_c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const xcb_window_t window = xcb_generate_id(m_c);
        const uint32_t values[] = {0xff0000, 1};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                          static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const char* name = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, std::strlen(name), name), nullptr);
        const uint32_t pid = static_cast<uint32_t>(::getpid());
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        std::free(atom);
        xcb_map_window(m_c, window);
        xcb_flush(m_c);
        xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
        std::free(sync);
    }
    ~OwnWindow() { xcb_disconnect(m_c); }

private:
    xcb_connection_t* m_c;
};

class DesktopTake : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
        ::setenv("XDG_VIDEOS_DIR", folder.path().c_str(), 1);
        const auto display = X11ScreenInventory().displays().front();
        target = CaptureTarget::display({display.displayId, display.frame.size.width, display.frame.size.height});
    }
    CaptureConfiguration configuration(int fps, bool audio) const {
        auto c = CaptureConfiguration::forTarget(target, 1, fps, {});
        c.capturesAudio = audio;
        return c;
    }
    TemporaryFolder folder;
    CaptureTarget target = CaptureTarget::display({});
};

TEST_F(DesktopTake, AnAnimatedClientIsRecordedFrameForFrameWithoutTheProgramsOwnWindow) {
    Child client({VORLANE_ANIMATED_CLIENT, "200", "200", "480", "120", "30"});
    ASSERT_FALSE(client.readLine().empty());
    OwnWindow own(900, 300, 300, 200);
    std::this_thread::sleep_for(300ms);

    RecordingClock clock;
    ScreenCaptureManager capture;
    testsupport::StopDelegate delegate;
    capture.delegate = &delegate;
    std::vector<std::string> warnings;
    capture.onInputWarning = [&](const std::string& w) { warnings.push_back(w); };
    const auto file = folder.path() / "take.mov";
    capture.startRecording(target, configuration(60, true), file, clock);
    EXPECT_THROW(capture.startRecording(target, configuration(60, true), folder.path() / "second.mov", clock), CaptureError);
    std::this_thread::sleep_for(10s);
    const auto result = capture.stopRecording();
    ASSERT_TRUE(result && result->videoURL);
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    const auto times = frameTimes(file);
    const auto numbers = drawnNumbers(file, 200, 200, 480);
    ASSERT_EQ(times.size(), numbers.size());
    // About 300 changes of the client in 10 s; how many the encoder keeps up with under load is the
    // benchmark's business, that every frame written shows what was on screen at its time is ours.
    ASSERT_GE(times.size(), 150u);
    EXPECT_EQ(times.front(), 0);
    // The counter says when the client drew; the file's times must agree within one frame.
    int worst = 0;
    for (size_t i = 0; i + 1 < times.size(); ++i) {   // the last frame is shown again at the stop
        const double expected = numbers[0] + times[i] * 30;
        worst = std::max(worst, static_cast<int>(std::lround(std::fabs(numbers[i] - expected))));
    }
    EXPECT_LE(worst, 1);

    // The own red window is not in the picture.
    const std::string rgb = run("ffmpeg -v error -sseof -1 -i '" + file.string() +
                                "' -frames:v 1 -vf crop=300:200:900:300 -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(rgb.size(), 300u * 200 * 3);
    int red = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        if (static_cast<uint8_t>(rgb[i]) > 150 && static_cast<uint8_t>(rgb[i + 1]) < 80) ++red;
    EXPECT_EQ(red, 0);

    // System audio of the silent null sink runs beside the picture.
    ASSERT_TRUE(result->systemAudioURL);
    EXPECT_NEAR(streamDuration(*result->systemAudioURL, "a:0"), streamDuration(file, "v:0"), 0.15);
}

// The client plays a tone into the speakers' null sink and shows a white block at the moment the sink
// plays its first sample; the take's system audio and picture must put both at the same time.
TEST_F(DesktopTake, AToneIntoTheSpeakersLinesUpWithThePicture) {
    RecordingClock clock;
    ScreenCaptureManager capture;
    const auto file = folder.path() / "tone.mov";
    capture.startRecording(target, configuration(60, true), file, clock);
    // The client comes once the take runs, so its tone (1.5 s after it starts) is never before the
    // take's first frame however long the start took.
    Child client({VORLANE_ANIMATED_CLIENT, "200", "200", "480", "120", "30", "tone"});
    ASSERT_FALSE(client.readLine().empty());
    std::this_thread::sleep_for(3500ms);
    const auto result = capture.stopRecording();
    ASSERT_TRUE(result && result->systemAudioURL);

    const auto times = frameTimes(file);
    const std::string flash = run("ffmpeg -v error -i '" + file.string() +
                                  "' -vsync passthrough -vf crop=40:40:200:240 -f rawvideo -pix_fmt gray -");
    ASSERT_EQ(flash.size(), times.size() * 1600);
    double pictureAt = -1;
    for (size_t i = 0; i < times.size() && pictureAt < 0; ++i)
        if (static_cast<uint8_t>(flash[i * 1600 + 20 * 40 + 20]) > 128) pictureAt = times[i];
    const std::string pcm = run("ffmpeg -v error -i '" + result->systemAudioURL->string() + "' -ac 1 -f f32le -");
    double soundAt = -1;
    for (size_t i = 0; i + 4 <= pcm.size() && soundAt < 0; i += 4) {
        float v;
        std::memcpy(&v, pcm.data() + i, 4);
        if (std::fabs(v) > 0.1f) soundAt = static_cast<double>(i / 4) / 48000;
    }
    ASSERT_GT(pictureAt, 0);
    ASSERT_GT(soundAt, 0);
    // The picture is grabbed at the first capture tick after the block turned white: up to one frame late.
    EXPECT_NEAR(pictureAt, soundAt, 1.0 / 60 + 1.0 / 60) << "picture " << pictureAt << " s, sound " << soundAt << " s";
    RecordProperty("av_offset_ms", static_cast<int>(std::lround((pictureAt - soundAt) * 1000)));
    std::printf("tone: picture at %.3f s, sound at %.3f s\n", pictureAt, soundAt);
}

TEST_F(DesktopTake, APauseLeavesNoGapAndAnIdleScreenWritesNoFrames) {
    RecordingClock clock;
    ScreenCaptureManager capture;
    const auto file = folder.path() / "pause.mov";
    {
        Child client({VORLANE_ANIMATED_CLIENT, "200", "200", "480", "120", "30"});
        ASSERT_FALSE(client.readLine().empty());
        capture.startRecording(target, configuration(30, false), file, clock);
        std::this_thread::sleep_for(1s);
        clock.pause(HostTime::now());
        std::this_thread::sleep_for(2s);
        clock.resume(HostTime::now());
        std::this_thread::sleep_for(1s);
    }
    // The client is gone: nothing changes on the screen any more.
    std::this_thread::sleep_for(300ms);
    const auto before = capture.admissionCounters();
    std::this_thread::sleep_for(1500ms);
    const auto after = capture.admissionCounters();
    EXPECT_LE(after.admitted - before.admitted, 1);
    EXPECT_GT(capture.idleTicks(), 30);
    capture.stopRecording();

    // Across the pause the client's counter jumps by about 60 while the file's time moves on by
    // no more than the frames the encoder let go: no two-second hole.
    const auto times = frameTimes(file);
    const auto numbers = drawnNumbers(file, 200, 200, 480);
    ASSERT_EQ(times.size(), numbers.size());
    ASSERT_GE(times.size(), 20u);
    bool jumped = false;
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i - 1] < 1.8) {
            EXPECT_LT(times[i] - times[i - 1], 0.5) << "at " << times[i - 1];
        }
        jumped = jumped || (numbers[i] - numbers[i - 1] >= 50 && times[i] - times[i - 1] < 0.5);
    }
    EXPECT_TRUE(jumped);
    EXPECT_NEAR(streamDuration(file, "v:0"), 3.8, 0.3);
}

TEST_F(DesktopTake, AWindowTargetRecordsThatWindowsOwnPixels) {
    Child client({VORLANE_ANIMATED_CLIENT, "300", "300", "480", "120", "30", "managed"});
    const uint32_t window = static_cast<uint32_t>(std::stoul(client.readLine()));
    std::this_thread::sleep_for(500ms);
    OwnWindow cover(250, 250, 700, 300);   // covers the client: its own pixels are still recorded
    RecordingClock clock;
    ScreenCaptureManager capture;
    const auto windowTarget = CaptureTarget::window({window, {{300, 300}, {480, 120}}});
    auto c = CaptureConfiguration::forTarget(windowTarget, 1, 30, {});
    c.capturesAudio = false;
    const auto file = folder.path() / "window.mov";
    capture.startRecording(windowTarget, c, file, clock);
    std::this_thread::sleep_for(1500ms);
    capture.stopRecording();
    const auto numbers = drawnNumbers(file, 0, 0, 480);
    ASSERT_GE(numbers.size(), 30u);
    for (size_t i = 1; i + 1 < numbers.size(); ++i) EXPECT_GT(numbers[i], numbers[i - 1]) << i;

    EXPECT_THROW(capture.startRecording(CaptureTarget::window({0x7fffff, {}}), c, folder.path() / "none.mov", clock),
                 CaptureError);
}

TEST_F(DesktopTake, AKilledRecorderLeavesAFileReadableUpToItsLastFragment) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under ThreadSanitizer the encoder is too slow to finish a fragment before the kill";
#endif
    Child client({VORLANE_ANIMATED_CLIENT, "200", "200", "480", "120", "30"});
    ASSERT_FALSE(client.readLine().empty());
    const auto file = folder.path() / "killed.mov";
    Child recorder({VORLANE_RECORD_FIXTURE, file.string(), "30"});
    ASSERT_EQ(recorder.readLine(), "recording");
    std::this_thread::sleep_for(5500ms);
    recorder.signal(SIGKILL);
    recorder.waitForExit();
    const auto times = frameTimes(file);
    ASSERT_GE(times.size(), 60u);          // decoded frames: at least the first two-second fragment
    EXPECT_GE(times.back(), 1.9);
}

}  // namespace
}  // namespace vorlane
