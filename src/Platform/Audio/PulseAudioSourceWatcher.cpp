#include "Platform/Audio/PulseAudioSourceWatcher.h"

#include "Platform/Audio/PulseAudioContext.h"
#include "Platform/Log.h"

namespace vorlane {

struct PulseAudioSourceWatcher::State {
    std::function<void()> changed;
    std::unique_ptr<pulse::PulseAudioContext> pulse;
};

PulseAudioSourceWatcher::PulseAudioSourceWatcher(std::function<void()> changed) : m_state(std::make_unique<State>()) {
    m_state->changed = std::move(changed);
    try {
        m_state->pulse = std::make_unique<pulse::PulseAudioContext>("Vorlane device watcher");
    } catch (const std::exception& error) {
        Log::capture().info("Input devices are not watched: %s", std::string(error.what()));
        return;
    }
    pulse::MainloopLock lock(m_state->pulse->loop());
    pa_context* context = m_state->pulse->context();
    pa_context_set_subscribe_callback(
        context,
        [](pa_context*, pa_subscription_event_type_t type, uint32_t, void* userdata) {
            const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
            if (facility == PA_SUBSCRIPTION_EVENT_SOURCE || facility == PA_SUBSCRIPTION_EVENT_SERVER)
                static_cast<State*>(userdata)->changed();
        },
        m_state.get());
    if (pa_operation* op = pa_context_subscribe(
            context, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
            nullptr))
        pa_operation_unref(op);
}

// The context's destructor clears the callback under the loop's lock before the state goes.
PulseAudioSourceWatcher::~PulseAudioSourceWatcher() { m_state->pulse.reset(); }

bool PulseAudioSourceWatcher::isWatching() const { return m_state->pulse != nullptr; }

}  // namespace vorlane
