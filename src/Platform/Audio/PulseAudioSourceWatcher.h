#pragma once

// Tells when PulseAudio's sources change (a microphone plugged in or out, a module loaded or
// unloaded, the default source moved), through the server's subscription events.

#include <functional>
#include <memory>

namespace vorlane {

class PulseAudioSourceWatcher {
public:
    // `changed` runs on libpulse's own thread, once per event; it must be quick (post elsewhere).
    // When no server answers the watcher stays idle (`isWatching` false) and never calls back.
    explicit PulseAudioSourceWatcher(std::function<void()> changed);
    ~PulseAudioSourceWatcher();
    PulseAudioSourceWatcher(const PulseAudioSourceWatcher&) = delete;
    PulseAudioSourceWatcher& operator=(const PulseAudioSourceWatcher&) = delete;

    bool isWatching() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
