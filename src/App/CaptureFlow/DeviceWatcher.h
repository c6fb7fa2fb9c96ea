#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

class QFileSystemWatcher;

namespace vorlane {

class PulseAudioSourceWatcher;

// One "devices changed" signal for the microphones and cameras of this machine: PulseAudio's source
// events, the camera folder /dev/v4l/by-id (watched through inotify, also while it does not exist
// yet) and the synthetic cameras. Bursts (a module load sends several events) arrive as one signal
// a moment later. Whoever shows a device list reads it again from PulseAudioServer and CameraDevices;
// identifiers are theirs. Main thread.
class DeviceWatcher final : public QObject {
    Q_OBJECT

public:
    // The program's watcher, started on first use.
    static DeviceWatcher& shared();

    explicit DeviceWatcher(QObject* parent = nullptr);
    ~DeviceWatcher() override;

signals:
    void devicesChanged();

private:
    void postChange();
    void watchCameraFolders();

    std::unique_ptr<PulseAudioSourceWatcher> m_pulse;
    QFileSystemWatcher* m_files = nullptr;
    QTimer m_settle;
    int m_cameraListener = 0;
};

}  // namespace vorlane
