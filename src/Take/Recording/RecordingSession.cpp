#include "Take/Recording/RecordingSession.h"

#include "Platform/Log.h"
#include "Platform/StandardFolders.h"

#include <time.h>

#include <array>
#include <cstdio>

namespace vorlane {

std::string RecordingSession::RecordingState::text() const {
    struct Visitor {
        std::string operator()(const Idle&) const { return "idle"; }
        std::string operator()(const Preparing&) const { return "preparing"; }
        std::string operator()(const Recording&) const { return "recording"; }
        std::string operator()(const Paused&) const { return "paused"; }
        std::string operator()(const Stopping&) const { return "stopping"; }
        std::string operator()(const Completed& c) const { return "completed(" + c.url.string() + ")"; }
        std::string operator()(const Failed& f) const { return "failed(\"" + f.message + "\")"; }
    };
    return std::visit(Visitor{}, value);
}

bool operator==(const RecordingSession::RecordingState& a, const RecordingSession::RecordingState& b) {
    if (a.value.index() != b.value.index()) return false;
    if (const auto* c = std::get_if<RecordingSession::Completed>(&a.value))
        return c->url == std::get<RecordingSession::Completed>(b.value).url;
    if (const auto* f = std::get_if<RecordingSession::Failed>(&a.value))
        return f->message == std::get<RecordingSession::Failed>(b.value).message;
    return true;
}

RecordingSession::RecordingSession(CaptureTarget target)
    : id(Uuid::random()), startDate(std::chrono::system_clock::now()), target(std::move(target)),
      outputURL(generateOutputURL(id)) {}

RecordingSession::RecordingState RecordingSession::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

double RecordingSession::duration() const {
    std::lock_guard lock(m_mutex);
    return m_duration;
}

int64_t RecordingSession::frameCount() const {
    std::lock_guard lock(m_mutex);
    return m_frameCount;
}

void RecordingSession::transition(RecordingState newState) {
    std::lock_guard lock(m_mutex);
    const RecordingState old = m_state;
    m_state = std::move(newState);
    Log::recording().info("Session %s: %s -> %s", id.toString(), old.text(), m_state.text());
}

void RecordingSession::setDuration(double seconds) {
    std::lock_guard lock(m_mutex);
    m_duration = seconds;
}

int64_t RecordingSession::addFrame() {
    std::lock_guard lock(m_mutex);
    return ++m_frameCount;
}

std::filesystem::path RecordingSession::siblingFile(const std::filesystem::path& screenVideo, const std::string& extension) {
    std::filesystem::path out = screenVideo;
    out.replace_extension(extension);
    return out;
}

std::string RecordingSession::fileName(std::chrono::system_clock::time_point localTime, const Uuid& id) {
    // Digits only, from the broken-down local time: no locale can change them.
    const time_t seconds = std::chrono::system_clock::to_time_t(localTime);
    tm parts{};
    ::localtime_r(&seconds, &parts);
    std::array<char, 80> date{};
    std::snprintf(date.data(), date.size(), "%04d-%02d-%02d_%02d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return "Recording_" + std::string(date.data()) + "_" + id.toString().substr(0, 8) + ".mov";
}

std::filesystem::path RecordingSession::recordingsFolder() { return StandardFolders::takes(); }

std::filesystem::path RecordingSession::generateOutputURL(const Uuid& id) {
    std::filesystem::path folder;
    try {
        folder = recordingsFolder();
        StandardFolders::createPrivateFolders(folder);
        StandardFolders::requirePrivateFolder(folder);   // an older, wider folder is narrowed to 0700
    } catch (const std::exception& e) {
        Log::recording().error("Failed to create recordings directory at %s: %s", folder, e);
    }
    return folder / fileName(std::chrono::system_clock::now(), id);
}

}  // namespace vorlane
