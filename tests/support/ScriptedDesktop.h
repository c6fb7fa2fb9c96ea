#pragma once

// A desktop whose pointer, windows and Escape key the test sets. The conversions are the real ones
// (Qt's offscreen screen is the primary display).

#include "App/CaptureFlow/CaptureDesktop.h"

#include <QGuiApplication>
#include <QScreen>

#include <functional>
#include <memory>
#include <vector>

namespace vorlane::testsupport {

struct ScriptedDesktop final : CaptureDesktop {
    std::optional<Point> pointer;
    std::vector<PickableWindow> frontFirst;   // what windowAt searches
    std::vector<uint32_t> activated;
    bool composited = true;
    int escapeHolds = 0;                  // grabs alive now
    std::function<void()> escapePress;    // the newest grab's

    std::optional<Point> pointerLocation() override { return pointer; }
    std::optional<PickableWindow> windowAt(Point p) override {
        for (const PickableWindow& w : frontFirst)
            if (w.frame.contains(p)) return w;
        return std::nullopt;
    }
    void activateWindow(uint32_t id) override { activated.push_back(id); }
    bool compositing() override { return composited; }
    std::shared_ptr<void> holdEscape(std::function<void()> onPress) override {
        ++escapeHolds;
        escapePress = std::move(onPress);
        return std::shared_ptr<void>(nullptr, [this](void*) { --escapeHolds; });
    }
    std::optional<PrimaryScreen> primaryScreen() const override {
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (!primary) return std::nullopt;
        return PrimaryScreen{primary->geometry(), primary->devicePixelRatio()};
    }
};

}  // namespace vorlane::testsupport
