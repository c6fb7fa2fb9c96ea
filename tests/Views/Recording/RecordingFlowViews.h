#pragma once

// The capture flow with its real toolbar and set-up panel over the application state's fakes (the
// take's sources are the application tests' steppable fakes). The countdown and the selection
// overlays are small fakes the test drives: the countdown ends when told, and a window is chosen
// by handing it to the overlays' hover callback. The microphone meter is the desktop's (PulseAudio)
// when asked for, else silent.

#include "../../App/AppFixtures.h"
#include "App/CaptureFlow/CaptureToolbarCoordinator.h"
#include "Take/Capture/WebcamRecorder.h"
#include "Views/Recording/CaptureFlowViews.h"
#include "Views/Recording/CaptureToolbarPanel.h"
#include "Views/Recording/RecordingBar.h"
#include "Views/Recording/RecordingSetupPanel.h"
#include "support/ScriptedDesktop.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

namespace vorlane::testsupport {

struct RecordingFlowViews {
    struct Overlays final : SelectionOverlaysPort {
        void activate(CaptureMode, const std::vector<PickableDisplay>&, const std::vector<PickableWindow>&) override {}
        void deactivate() override {}
        void setMode(CaptureMode) override {}
    };
    struct Countdown final : CountdownPanelPort {
        RecordingFlowViews& owner;
        std::function<void()> complete;
        explicit Countdown(RecordingFlowViews& o) : owner(o) { owner.countdown = this; }
        ~Countdown() override {
            if (owner.countdown == this) owner.countdown = nullptr;
        }
        void startCountdown(int, std::optional<Rect>, std::function<void()> onComplete, std::function<void()>) override {
            complete = std::move(onComplete);
        }
        void cancelCountdown() override { complete = nullptr; }
    };

    explicit RecordingFlowViews(bool desktopMicrophone = false) : m_desktopMicrophone(desktopMicrophone) {}

    std::shared_ptr<ScriptedDesktop> desktop = std::make_shared<ScriptedDesktop>();
    Overlays* overlays = nullptr;
    Countdown* countdown = nullptr;
    bool m_desktopMicrophone;
    apptest::AppHarness app{[this](AppState& a) { return CaptureToolbarCoordinator::make(a, services()); }};

    CaptureToolbarCoordinator::Services services() {
        CaptureToolbarCoordinator::Services s;
        s.desktop = desktop;
        s.panels = captureFlowViews(desktop);
        s.panels.makeCountdown = [this] { return std::make_unique<Countdown>(*this); };
        s.panels.makeOverlays = [this] {
            auto made = std::make_unique<Overlays>();
            overlays = made.get();
            return made;
        };
        s.panels.confirmDiscard = [] { return false; };
        if (!m_desktopMicrophone) {
            s.microphone.microphoneAllowed = [] { return false; };
            s.microphone.resolve = [](const std::string&) { return std::nullopt; };
            s.microphone.makeCapture = [] { return std::unique_ptr<AudioInputCapture>(); };
        }
        s.makeCamera = [] { return std::make_unique<WebcamRecorder>(); };
        s.cameraMayOpen = [](const std::optional<CameraDeviceInfo>&) { return true; };
        s.trash = [](const std::filesystem::path&) {};
        return s;
    }

    ~RecordingFlowViews() {
        if (auto* open = flow()) open->cancel();
        apptest::drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CaptureToolbarCoordinator* flow() { return static_cast<CaptureToolbarCoordinator*>(app->captureToolbarCoordinator()); }
    void open(ProjectVideoFormat format = ProjectVideoFormat::studio) {
        app->capture().setProjectFormat(format);
        apptest::runTask(app->showCaptureToolbarFlow(format));
        apptest::drainEvents();
    }
    // Records the screen under the pointer: the countdown ends at once and the take starts.
    bool record() {
        desktop->pointer = Point{100, 100};
        flow()->recordScreenUnderPointer();
        apptest::drainEvents();
        if (!countdown || !countdown->complete) return false;
        auto complete = std::move(countdown->complete);
        complete();
        const bool running = apptest::runUntil([this] { return app->recording().isRecording() || !flow(); });
        apptest::drainEvents();
        return running && flow();
    }

    template <class T> static T* window(const char* objectName) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(objectName) && !w->isHidden())
                if (auto* typed = qobject_cast<T*>(w)) return typed;
        return nullptr;
    }
    CaptureToolbarPanel* toolbar() { return window<CaptureToolbarPanel>(CaptureToolbarPanel::kObjectName); }
    RecordingSetupPanel* setupPanel() { return window<RecordingSetupPanel>(RecordingSetupPanel::kObjectName); }

    // The widget as drawn after the pending re-fits, kept in recording-shots/ of the test's folder.
    static QImage shot(QWidget& widget, const QString& name) {
        apptest::drainEvents();
        QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QDir().mkpath(QStringLiteral("recording-shots"));
        image.save(QStringLiteral("recording-shots/%1.png").arg(name));
        return image;
    }
};

// Pixels of `image` inside `area` within `tolerance` of `color` on each channel (alpha ignored).
inline int countNear(const QImage& image, QColor color, QRect area = {}, int tolerance = 30) {
    const QRect r = area.isNull() ? image.rect() : area.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.alpha() > 128 && std::abs(p.red() - color.red()) <= tolerance &&
                std::abs(p.green() - color.green()) <= tolerance && std::abs(p.blue() - color.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// The mean grey level (0-255) of `area`.
inline double meanLevel(const QImage& image, QRect area) {
    const QRect r = area.intersected(image.rect());
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) sum += qGray(image.pixel(x, y));
    return r.isEmpty() ? 0 : sum / (r.width() * r.height());
}

// A widget's rectangle in the coordinates of the window it sits in.
inline QRect rectIn(const QWidget& child, const QWidget& window) {
    return QRect(child.mapTo(&window, QPoint(0, 0)), child.size());
}

}  // namespace vorlane::testsupport
