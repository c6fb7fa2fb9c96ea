#pragma once

// A connected libpulse context on a threaded main loop, for this folder only.

#include "Platform/Audio/PulseAudioServer.h"

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vorlane::pulse {

class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* m) : m_m(m) { pa_threaded_mainloop_lock(m_m); }
    ~MainloopLock() { pa_threaded_mainloop_unlock(m_m); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* m_m;
};

// Starts a main loop and connects a context (no autospawn). Throws PulseAudioError; `refused` is set
// when the server denied access.
class PulseAudioContext {
public:
    explicit PulseAudioContext(const char* clientName, bool* refused = nullptr);
    ~PulseAudioContext();
    PulseAudioContext(const PulseAudioContext&) = delete;
    PulseAudioContext& operator=(const PulseAudioContext&) = delete;

    pa_threaded_mainloop* loop() const { return m_loop; }
    pa_context* context() const { return m_context; }
    // Waits (loop locked) until the operation is done or the context fails; then unrefs it.
    void await(pa_operation* operation);

private:
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
};

std::string unavailableText();

// The server's default sink and source, by name (empty where it names none). Takes the loop's lock.
struct ServerDefaults {
    std::string sinkName;
    std::string sourceName;
};
ServerDefaults serverDefaults(PulseAudioContext& pulse);

// The host clock (CLOCK_MONOTONIC, nanoseconds), which libpulse's interpolated timing also reads.
int64_t hostNowNs();

}  // namespace vorlane::pulse
