#include "support/PrivateSink.h"
#include "support/FfmpegProgram.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vorlane::testsupport {

namespace {

std::string run(const std::string& command) { return testsupport::commandOutput(command); }

}  // namespace

PrivateSink::PrivateSink() {
    static std::atomic<int> counter{0};
    m_name = "vorlane_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const std::string out = run("pactl load-module module-null-sink sink_name=" + m_name +
                                " rate=48000 channels=2 format=float32le 2>/dev/null");
    try {
        m_module = std::stoi(out);
    } catch (const std::exception&) {
        m_module = -1;
    }
}

PrivateSink::~PrivateSink() {
    if (m_module >= 0) run("pactl unload-module " + std::to_string(m_module) + " 2>/dev/null");
}

MonitorRecording::MonitorRecording(const std::string& sinkName, const std::filesystem::path& file) : m_file(file) {
    const std::string device = "--device=" + sinkName + ".monitor";
    std::vector<std::string> arguments{"parec", device, "--raw", "--format=float32le", "--rate=48000",
                                       "--channels=2", "--latency-msec=10", file.string()};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&m_pid, "parec", nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
}

MonitorRecording::~MonitorRecording() { stop(); }

bool MonitorRecording::waitUntilFlowing() {
    if (m_pid < 0) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        std::error_code ignored;
        if (std::filesystem::file_size(m_file, ignored) > 48000 * 8 / 10 && !ignored) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<float> MonitorRecording::stop() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGINT);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    std::vector<float> samples;
    std::ifstream in(m_file, std::ios::binary);
    if (!in) return samples;
    std::error_code ignored;
    const auto bytes = std::filesystem::file_size(m_file, ignored);
    samples.resize(static_cast<std::size_t>(bytes / sizeof(float)) / 2 * 2);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return samples;
}

}  // namespace vorlane::testsupport
