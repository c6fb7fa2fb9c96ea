#pragma once

#include "Platform/X11/InputEvent.h"
#include "Platform/X11/InputEventSource.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vorlane {

// The event monitors of one take, kept by identifier ("clickDown", "scroll", …), each receiving the
// events of a mask whatever application they go to. Handlers run on the input monitor's thread.
// Thread-safe: the map is guarded by one mutex, which no handler takes.
class EventMonitorManager {
public:
    using Handler = std::function<void(const InputEvent&)>;

    // One monitor. The desktop design pairs a monitor of other applications' events with one of its
    // own; on X11 the input monitor sees every client, this program included, so one subscription
    // covers both. Removed when stopped or destroyed.
    class MonitorPair {
    public:
        MonitorPair(std::shared_ptr<InputEventSource> source, InputEventMask events, Handler handler);
        ~MonitorPair();
        MonitorPair(const MonitorPair&) = delete;
        MonitorPair& operator=(const MonitorPair&) = delete;
        // After it returns the handler is not running and is not called again.
        void stop();

    private:
        std::shared_ptr<InputEventSource> m_source;
        InputEventSource::SubscriptionId m_subscription = 0;
    };

    // `source` null (no X server): monitors are accepted and never fire.
    explicit EventMonitorManager(std::shared_ptr<InputEventSource> source);
    ~EventMonitorManager();
    EventMonitorManager(const EventMonitorManager&) = delete;
    EventMonitorManager& operator=(const EventMonitorManager&) = delete;

    // Installs a monitor for `events`; one already under `identifier` is stopped and replaced.
    // Not from a handler.
    void addMonitor(const std::string& identifier, InputEventMask events, Handler handler);
    // Stops every monitor and empties the map. Not from a handler.
    void removeAllMonitors();
    std::size_t monitorCount() const;

private:
    std::shared_ptr<InputEventSource> m_source;
    mutable std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<MonitorPair>> m_monitorPairs;
};

}  // namespace vorlane
