#include "Platform/Audio/PulseAudioServer.h"

#include "Platform/Audio/PulseAudioContext.h"

namespace vorlane {

using pulse::MainloopLock;
using pulse::PulseAudioContext;

namespace {

struct SourceQuery {
    pa_threaded_mainloop* loop = nullptr;
    std::vector<AudioInputDevice> devices;
};

void collectSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* query = static_cast<SourceQuery*>(userdata);
    if (eol == 0 && info && info->name && info->monitor_of_sink == PA_INVALID_INDEX) {
        query->devices.push_back({info->name, info->description ? info->description : info->name,
                                  static_cast<int>(info->sample_spec.channels), static_cast<int>(info->sample_spec.rate)});
    }
    if (eol != 0) pa_threaded_mainloop_signal(query->loop, 0);
}

std::vector<AudioInputDevice> listSources(PulseAudioContext& pulse) {
    SourceQuery query{pulse.loop(), {}};
    MainloopLock lock(pulse.loop());
    pulse.await(pa_context_get_source_info_list(pulse.context(), &collectSource, &query));
    return query.devices;
}

}  // namespace

PulseAudioReachability PulseAudioServer::reachability() {
    bool refused = false;
    try {
        PulseAudioContext pulse("Vorlane", &refused);
        return PulseAudioReachability::reachable;
    } catch (const PulseAudioError&) {
        return refused ? PulseAudioReachability::refused : PulseAudioReachability::unavailable;
    }
}

std::vector<AudioInputDevice> PulseAudioServer::inputDevices() {
    PulseAudioContext pulse("Vorlane");
    return listSources(pulse);
}

std::optional<std::string> PulseAudioServer::defaultInputDeviceID() {
    PulseAudioContext pulse("Vorlane");
    const std::string name = pulse::serverDefaults(pulse).sourceName;
    for (const auto& device : listSources(pulse))
        if (device.uniqueID == name) return device.uniqueID;
    return std::nullopt;
}

std::optional<AudioInputDevice> PulseAudioServer::device(const std::string& uniqueID) {
    try {
        for (auto& device : inputDevices())
            if (device.uniqueID == uniqueID) return device;
    } catch (const PulseAudioError&) {
    }
    return std::nullopt;
}

std::optional<AudioInputDevice> PulseAudioServer::resolve(const std::string& storedID) {
    if (!storedID.empty()) return device(storedID);
    try {
        if (auto id = defaultInputDeviceID()) return device(*id);
    } catch (const PulseAudioError&) {
    }
    return std::nullopt;
}

}  // namespace vorlane
