#include "support/DesktopSession.h"
#include "support/FfmpegProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vorlane::endtoend {

using namespace std::chrono_literals;

std::string run(const std::string& command) { return testsupport::commandOutput(command); }

namespace {
std::optional<WindowGeometry> geometryOf(const std::string& id) {
    // WINDOW=…, X=…, Y=…, WIDTH=…, HEIGHT=…, SCREEN=…
    std::istringstream shell(run("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
    WindowGeometry g;
    for (std::string line; std::getline(shell, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") g.x = value;
        if (key == "Y") g.y = value;
        if (key == "WIDTH") g.width = value;
        if (key == "HEIGHT") g.height = value;
    }
    if (g.width <= 0 || g.height <= 0) return std::nullopt;
    return g;
}
}   // namespace

std::optional<WindowGeometry> placeWindow(const std::string& title, int x, int y) {
    // A toolkit may map a window of that title and replace it while it starts (a busy machine
    // shows this): a window that is gone by the time it is moved or measured is searched again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::istringstream found(run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null"));
        std::string id, line;
        while (std::getline(found, line))
            if (!line.empty()) id = line;   // the newest
        if (id.empty()) {
            std::this_thread::sleep_for(100ms);
            continue;
        }
        run("xdotool windowmove --sync " + id + " " + std::to_string(x) + " " + std::to_string(y) + " 2>/dev/null");
        std::this_thread::sleep_for(300ms);   // the toolkit repaints at its new place
        if (auto g = geometryOf(id)) return g;
    }
    return std::nullopt;
}

PipeMicrophone::PipeMicrophone() {
    const char* fifo = std::getenv("VORLANE_TEST_MIC_FIFO");
    if (!fifo) return;
    // Fails at once when the source is not reading. Writes never block: a source that stops
    // reading loses chunks instead of holding up the test.
    m_fd = ::open(fifo, O_WRONLY | O_NONBLOCK);
    if (m_fd < 0) return;
    m_thread = std::jthread([this](std::stop_token stop) { pump(stop); });
}

PipeMicrophone::~PipeMicrophone() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    if (m_fd >= 0) ::close(m_fd);
}

HostTime PipeMicrophone::beep() {
    std::unique_lock lock(m_mutex);
    m_beepStart.reset();
    m_beepRequested = true;
    m_written.wait_for(lock, 2s, [&] { return m_beepStart.has_value(); });
    return m_beepStart.value_or(HostTime::invalid());
}

void PipeMicrophone::pump(std::stop_token stop) {
    constexpr int kRate = 48000;
    constexpr int kChunk = kRate / 100;
    std::array<int16_t, kChunk> samples{};
    int64_t phase = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stop.stop_requested()) {
        std::optional<HostTime> startedBeep;
        {
            std::lock_guard lock(m_mutex);
            if (m_beepRequested) {
                m_beepRequested = false;
                m_beepSamplesLeft = static_cast<int>(kBeepSeconds * kRate);
                phase = 0;
                startedBeep = HostTime::now();
            }
            for (int i = 0; i < kChunk; ++i) {
                if (m_beepSamplesLeft > 0) {
                    samples[i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 1000 * static_cast<double>(phase++) / kRate));
                    --m_beepSamplesLeft;
                } else {
                    samples[i] = 0;
                }
            }
        }
        if (::write(m_fd, samples.data(), sizeof samples) < 0 && errno != EAGAIN) return;
        if (startedBeep) {
            std::lock_guard lock(m_mutex);
            m_beepStart = startedBeep;
            m_written.notify_all();
        }
        next += 10ms;
        std::this_thread::sleep_until(next);
    }
}

RgbFrame frameAt(const std::filesystem::path& movie, double seconds, int width, int height) {
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", seconds);
    RgbFrame frame;
    const std::string raw = run(std::string("ffmpeg -v error -ss ") + at + " -i '" + movie.string() +
                                "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    if (raw.size() != static_cast<size_t>(width) * height * 3) return frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(raw.begin(), raw.end());
    return frame;
}

std::vector<double> frameTimes(const std::filesystem::path& movie) {
    std::istringstream lines(run("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 '" +
                                 movie.string() + "'"));
    std::vector<double> out;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != ',') out.push_back(std::stod(line.substr(0, line.find(','))));
    return out;
}

std::string greyFrames(const std::filesystem::path& movie, int x, int y, int w, int h) {
    return run("ffmpeg -v error -i '" + movie.string() + "' -vsync passthrough -vf crop=" + std::to_string(w) + ":" +
               std::to_string(h) + ":" + std::to_string(x) + ":" + std::to_string(y) + " -f rawvideo -pix_fmt gray -");
}

std::vector<double> soundOnsets(const std::filesystem::path& file, double level, double quiet) {
    const std::string pcm = run("ffmpeg -v error -i '" + file.string() + "' -map 0:a:0 -ac 1 -ar 48000 -f f32le -");
    std::vector<double> onsets;
    double lastLoud = -1e9;
    for (size_t i = 0; i + 4 <= pcm.size(); i += 4) {
        float v;
        std::memcpy(&v, pcm.data() + i, 4);
        if (std::fabs(v) < level) continue;
        const double t = static_cast<double>(i / 4) / 48000;
        if (t - lastLoud > quiet) onsets.push_back(t);
        lastLoud = t;
    }
    return onsets;
}

std::string probe(const std::filesystem::path& file, const std::string& selector, const std::string& entry) {
    std::string out = run("ffprobe -v error -select_streams " + selector + " -show_entries stream=" + entry +
                          " -of default=nw=1:nk=1 '" + file.string() + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace vorlane::endtoend
