#include "App/CaptureFlow/DeviceWatcher.h"

#include "Core/Async/MainThread.h"
#include "Platform/Audio/PulseAudioSourceWatcher.h"
#include "Platform/Camera/CameraDevices.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QPointer>

#include <filesystem>

namespace vorlane {

DeviceWatcher& DeviceWatcher::shared() {
    static DeviceWatcher* const watcher = new DeviceWatcher(QCoreApplication::instance());
    return *watcher;
}

DeviceWatcher::DeviceWatcher(QObject* parent) : QObject(parent), m_files(new QFileSystemWatcher(this)) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(100);
    connect(&m_settle, &QTimer::timeout, this, &DeviceWatcher::devicesChanged);

    // Called from libpulse's thread and from whichever thread plugs a synthetic camera.
    QPointer<DeviceWatcher> self(this);
    const auto post = [self] {
        postTo(QCoreApplication::instance(), [self] { if (self) self->postChange(); });
    };
    m_pulse = std::make_unique<PulseAudioSourceWatcher>(post);
    m_cameraListener = CameraDevices::addChangeListener(post);

    connect(m_files, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchCameraFolders();
        postChange();
    });
    watchCameraFolders();
}

DeviceWatcher::~DeviceWatcher() {
    CameraDevices::removeChangeListener(m_cameraListener);
    m_pulse.reset();
}

void DeviceWatcher::postChange() { m_settle.start(); }

// by-id comes and goes with the first and last camera; its parents tell when.
void DeviceWatcher::watchCameraFolders() {
    for (const char* folder : {"/dev", "/dev/v4l", CameraDevices::byIdFolder}) {
        std::error_code error;
        const QString path = QString::fromUtf8(folder);
        if (std::filesystem::is_directory(folder, error) && !m_files->directories().contains(path)) m_files->addPath(path);
    }
}

}  // namespace vorlane
