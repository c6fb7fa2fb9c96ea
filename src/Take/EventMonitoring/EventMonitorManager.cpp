#include "Take/EventMonitoring/EventMonitorManager.h"

namespace vorlane {

EventMonitorManager::MonitorPair::MonitorPair(std::shared_ptr<InputEventSource> source, InputEventMask events,
                                              Handler handler)
    : m_source(std::move(source)) {
    if (m_source) m_subscription = m_source->subscribe(events, std::move(handler));
}

EventMonitorManager::MonitorPair::~MonitorPair() { stop(); }

void EventMonitorManager::MonitorPair::stop() {
    if (m_source && m_subscription != 0) m_source->unsubscribe(m_subscription);
    m_subscription = 0;
}

EventMonitorManager::EventMonitorManager(std::shared_ptr<InputEventSource> source) : m_source(std::move(source)) {}

EventMonitorManager::~EventMonitorManager() { removeAllMonitors(); }

void EventMonitorManager::addMonitor(const std::string& identifier, InputEventMask events, Handler handler) {
    std::unique_ptr<MonitorPair> replaced;
    {
        std::lock_guard lock(m_mutex);
        auto& slot = m_monitorPairs[identifier];
        replaced = std::move(slot);
        if (replaced) replaced->stop();
        slot = std::make_unique<MonitorPair>(m_source, events, std::move(handler));
    }
}

void EventMonitorManager::removeAllMonitors() {
    std::map<std::string, std::unique_ptr<MonitorPair>> removed;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [identifier, pair] : m_monitorPairs) pair->stop();
        removed.swap(m_monitorPairs);
    }
}

std::size_t EventMonitorManager::monitorCount() const {
    std::lock_guard lock(m_mutex);
    return m_monitorPairs.size();
}

}  // namespace vorlane
