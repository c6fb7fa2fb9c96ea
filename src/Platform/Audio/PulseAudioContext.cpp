#include "Platform/Audio/PulseAudioContext.h"

#include "Core/HostTime.h"
#include "Core/L10n.h"

namespace vorlane::pulse {

int64_t hostNowNs() { return monotonicNowNs(); }

std::string unavailableText() {
    return L10n::string("audio.error.server_unavailable", "The sound server (PulseAudio) cannot be reached.");
}

PulseAudioContext::PulseAudioContext(const char* clientName, bool* refused) {
    if (refused) *refused = false;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        if (m_loop) pa_threaded_mainloop_free(m_loop);
        throw PulseAudioError(unavailableText(), "cannot start a PulseAudio main loop");
    }
    std::string failure;
    {
        MainloopLock lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), clientName);
        if (!m_context) {
            failure = "pa_context_new failed";
        } else {
            pa_context_set_state_callback(
                m_context, [](pa_context*, void* m) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(m), 0); },
                m_loop);
            if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
                failure = pa_strerror(pa_context_errno(m_context));
            } else {
                for (;;) {
                    const pa_context_state_t state = pa_context_get_state(m_context);
                    if (state == PA_CONTEXT_READY) break;
                    if (!PA_CONTEXT_IS_GOOD(state)) {
                        const int error = pa_context_errno(m_context);
                        if (refused) *refused = error == PA_ERR_ACCESS;
                        failure = pa_strerror(error);
                        break;
                    }
                    pa_threaded_mainloop_wait(m_loop);
                }
            }
        }
        if (!failure.empty() && m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
    }
    if (!failure.empty()) {
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        throw PulseAudioError(unavailableText(), "cannot connect to PulseAudio: " + failure);
    }
}

PulseAudioContext::~PulseAudioContext() {
    if (!m_loop) return;
    {
        MainloopLock lock(m_loop);
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

void PulseAudioContext::await(pa_operation* operation) {
    if (!operation) return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
           pa_context_get_state(m_context) == PA_CONTEXT_READY)
        pa_threaded_mainloop_wait(m_loop);
    pa_operation_unref(operation);
}

ServerDefaults serverDefaults(PulseAudioContext& pulse) {
    struct Query {
        pa_threaded_mainloop* loop;
        ServerDefaults defaults;
    } query{pulse.loop(), {}};
    MainloopLock lock(pulse.loop());
    pulse.await(pa_context_get_server_info(
        pulse.context(),
        [](pa_context*, const pa_server_info* info, void* q) {
            auto* query = static_cast<Query*>(q);
            if (info && info->default_sink_name) query->defaults.sinkName = info->default_sink_name;
            if (info && info->default_source_name) query->defaults.sourceName = info->default_source_name;
            pa_threaded_mainloop_signal(query->loop, 0);
        },
        &query));
    return query.defaults;
}

}  // namespace vorlane::pulse
